/*
 * Runs hand-offs either inline at submit() or on one worker thread, as the hand-off itself
 * reports. In the threaded case, submit() queues jobs, work() drains them in order and queues the
 * answers, and take() returns those answers. Both sides share one mutex and condition variable,
 * and each notifies it on every change.
 */
#include "dispatch/run/HandOffLane.h"

#include "common/WorkerThread.h"

namespace quorvel::dispatch {

HandOffLane::HandOffLane(transport::MailHandOff& handOff)
    : m_handOff(handOff), m_threaded(handOff.runsOffThread())
{
    if (m_threaded)
        m_thread = std::make_unique<WorkerThread>([this] { work(); });
}

HandOffLane::~HandOffLane()
{
    if (!m_threaded)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // work() returns only once m_jobs is empty, so jobs still queued when stopping begins are run
    // before the thread ends.
    m_thread.reset();
}

void HandOffLane::submit(const QString& employeeNumber, const transport::MailMessage& message)
{
    Job job{employeeNumber, message};
    if (!m_threaded) {
        // Inline, the answer is queued at once, so waitFor() is true without waiting and take()
        // does not block.
        m_results.push_back(run(job));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

bool HandOffLane::waitFor(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, wait, [this] { return !m_results.empty(); });
}

transport::MailHandOff::Result HandOffLane::take()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_results.empty(); });
    Answer answer = std::move(m_results.front());
    m_results.pop_front();
    lock.unlock();
    // The hand-off's exception travels as an exception_ptr, so it is raised on the caller's thread
    // here, not on the worker.
    if (answer.error)
        std::rethrow_exception(answer.error);
    return std::move(*answer.result);
}

HandOffLane::Answer HandOffLane::run(const Job& job)
{
    Answer answer;
    try {
        answer.result = m_handOff.handOff(job.employeeNumber, job.message);
    } catch (...) {
        answer.error = std::current_exception();
    }
    return answer;
}

void HandOffLane::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping with nothing in flight
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The lock is released during the hand-off, so submit(), waitFor() and take() can take the
        // mutex while the relay works.
        lock.unlock();
        Answer answer = run(job);
        lock.lock();
        m_results.push_back(std::move(answer));
        m_changed.notify_all();
    }
}

} // namespace quorvel::dispatch
