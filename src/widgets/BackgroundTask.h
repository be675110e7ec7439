#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

namespace quorvel::widgets {

// Runs one piece of work on a thread of its own while the window's thread waits in a local event loop, so
// that the windows keep painting. The wait cursor shows at once; when the work takes longer than the
// delay, a progress window ("Opening message: 120 of 270 MB") shows how far it has come and offers
// Cancel. Input to the windows waits until then, and the progress window is modal: nothing else starts
// meanwhile, so whatever the work uses is never used from two threads at once.
class BackgroundTask {
public:
    // What the work sees. Every call is safe from any thread.
    class Progress {
    public:
        void report(qint64 done, qint64 total) noexcept
        {
            m_total = total;
            m_done = done;
        }
        // Names what the work does from now on ("Reading the message's parts"), in place of the task's
        // own words; the counts reported next are of that step.
        void setStep(const QString& what)
        {
            const std::lock_guard lock(m_stepLock);
            m_step = what;
        }
        // True once Cancel was pressed; the work then stops as soon as it can (by throwing, say).
        bool cancelled() const noexcept { return m_cancelled; }

    private:
        friend class BackgroundTask;
        QString step() const
        {
            const std::lock_guard lock(m_stepLock);
            return m_step;
        }

        mutable std::mutex m_stepLock;
        QString m_step;
        std::atomic<qint64> m_done{0};
        std::atomic<qint64> m_total{0};
        std::atomic<bool> m_cancelled{false};
    };

    BackgroundTask(QWidget* parent, QString caption, QString what);

    // How long the work runs before the progress window shows (0.3 s unless told).
    void setProgressDelay(int milliseconds) { m_delay = milliseconds; }
    // See WorkProgressDialog::setUnit.
    void setUnit(qint64 perUnit, const QString& unit);

    // Runs work and waits for it. True when it ended by itself; false when Cancel was pressed and the
    // work then threw (what it threw is dropped: the operator asked for it). Any other exception of the
    // work is thrown on here, on the window's thread.
    bool run(const std::function<void(Progress&)>& work);

private:
    QWidget* m_parent;
    QString m_caption;
    QString m_what;
    int m_delay = 300;
    qint64 m_perUnit = 1;
    QString m_unit;
};

} // namespace quorvel::widgets
