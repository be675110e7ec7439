#include "widgets/BackgroundTask.h"

#include "common/WorkerThread.h"
#include "widgets/WaitCursor.h"
#include "widgets/WorkProgressDialog.h"

#include <QEventLoop>
#include <QTimer>

namespace quorvel::widgets {

BackgroundTask::BackgroundTask(QWidget* parent, QString caption, QString what)
    : m_parent(parent), m_caption(std::move(caption)), m_what(std::move(what))
{
}

void BackgroundTask::setUnit(qint64 perUnit, const QString& unit)
{
    m_perUnit = perUnit;
    m_unit = unit;
}

bool BackgroundTask::run(const std::function<void(Progress&)>& work)
{
    const WaitCursor wait;
    Progress progress;
    // The flag, set on this thread by a queued call, says whether the end has been seen, so that no quit
    // is lost between the two waits below.
    bool finished = false;
    QEventLoop loop;
    WorkerThread worker([&] { work(progress); },
                        [&] {
                            QMetaObject::invokeMethod(
                                &loop,
                                [&] {
                                    finished = true;
                                    loop.quit();
                                },
                                Qt::QueuedConnection);
                        });
    QTimer::singleShot(m_delay, &loop, &QEventLoop::quit);
    // Until the delay: the windows paint, input waits.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        WorkProgressDialog dialog(m_parent, m_caption, m_what, true);
        dialog.setUnit(m_perUnit, m_unit);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!dialog.cancelled()) {
                if (const QString step = progress.step(); !step.isEmpty())
                    dialog.setWhat(step);
                dialog.advance(progress.m_done, progress.m_total);
            }
            if (dialog.cancelled())
                progress.m_cancelled = true;
        });
        tick.start(100);
        // Input now reaches the progress window only: it is modal.
        if (!finished)
            loop.exec();
    }
    try {
        worker.join();
    } catch (...) {
        if (progress.cancelled())
            return false;
        throw;
    }
    return true;
}

} // namespace quorvel::widgets
