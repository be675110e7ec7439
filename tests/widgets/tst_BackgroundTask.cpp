#include "common/QuorvelError.h"
#include "widgets/BackgroundTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>

using quorvel::QuorvelError;
using quorvel::widgets::BackgroundTask;

class BackgroundTaskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The window's thread keeps handling its events while the work runs off it.
    void theWindowAnswersWhileTheWorkRuns()
    {
        QWidget window;
        BackgroundTask task(&window, QStringLiteral("Mailbox"), QStringLiteral("Logging on"));
        std::atomic<bool> release{false};
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++ticks == 5)
                release = true;
        });
        tick.start(1);
        QThread* workThread = nullptr;
        QVERIFY(task.run([&](BackgroundTask::Progress&) {
            workThread = QThread::currentThread();
            while (!release)
                QThread::msleep(1);
        }));
        QVERIFY(ticks >= 5);
        QVERIFY(workThread != QThread::currentThread());
    }

    // An error of the work is thrown on the window's thread; after Cancel, the work's error is dropped.
    void errorsReachTheWindowUnlessCancelled()
    {
        QWidget window;
        BackgroundTask failing(&window, QStringLiteral("Mailbox"), QStringLiteral("Logging on"));
        QVERIFY_THROWS_EXCEPTION(QuorvelError, failing.run([](BackgroundTask::Progress&) {
            throw QuorvelError(QStringLiteral("The server did not answer"));
        }));

        BackgroundTask cancelled(&window, QStringLiteral("Mailbox"), QStringLiteral("Listing messages"));
        cancelled.setProgressDelay(0);
        // Cancel is pressed once the progress window has been up for a few of its 100 ms updates.
        QString label;
        QElapsedTimer shown;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible()) {
                    if (!shown.isValid())
                        shown.start();
                    if (shown.elapsed() < 350)
                        continue;
                    label = dialog->labelText();
                    dialog->cancel();
                }
        });
        press.start(10);
        const bool ended = cancelled.run([](BackgroundTask::Progress& progress) {
            while (!progress.cancelled())
                QThread::msleep(1);
            throw QuorvelError(QStringLiteral("Cancelled"));
        });
        QVERIFY(!ended);
        // Nothing was counted: the window says what it does, not "0 of 0".
        QCOMPARE(label, QStringLiteral("Listing messages..."));
    }
};

QTEST_MAIN(BackgroundTaskTest)
#include "tst_BackgroundTask.moc"
