#include "dispatch/run/HandOffLane.h"

#include "common/WorkerThread.h"

#include <algorithm>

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
    withdraw();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.reset();
}

void HandOffLane::submit(const QString& employeeNumber, const transport::MailMessage& message)
{
    Job job{employeeNumber, message, nullptr};
    if (!m_threaded) {
        m_results.push_back(run(job));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void HandOffLane::submitAhead(const QString& employeeNumber, const transport::MailMessage& message)
{
    Q_ASSERT(m_threaded && !m_ahead);
    {
        const std::lock_guard lock(m_mutex);
        m_ahead = std::make_shared<Ahead>();
        m_jobs.push_back({employeeNumber, message, m_ahead});
        // The message before it may be done already.
        if (!m_working && m_jobs.size() == 1)
            decideAhead();
    }
    m_changed.notify_all();
}

bool HandOffLane::release()
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Ahead> ahead = std::exchange(m_ahead, nullptr);
    if (!ahead)
        return false;
    // Decided when the result before it came, which the run has taken.
    m_changed.wait(lock, [&ahead] { return ahead->decided; });
    if (!ahead->goes)
        return false;
    ahead->gate.open();
    return true;
}

void HandOffLane::withdraw()
{
    std::shared_ptr<Ahead> ahead;
    {
        const std::lock_guard lock(m_mutex);
        ahead = std::exchange(m_ahead, nullptr);
        if (!ahead)
            return;
        ahead->withdrawn = true;
        // Not started yet, or already refused before its content was due.
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                    [&ahead](const Job& job) { return job.ahead == ahead; }),
                     m_jobs.end());
        m_results.erase(std::remove_if(m_results.begin(), m_results.end(),
                                       [&ahead](const Answer& answer) { return answer.ahead == ahead; }),
                        m_results.end());
    }
    ahead->gate.withdraw();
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
    if (answer.error)
        std::rethrow_exception(answer.error);
    return std::move(*answer.result);
}

HandOffLane::Answer HandOffLane::run(Job& job)
{
    Answer answer;
    answer.ahead = job.ahead;
    try {
        answer.result = job.ahead
                            ? m_handOff.handOffWhenOpen(job.employeeNumber, job.message, job.ahead->gate)
                            : m_handOff.handOff(job.employeeNumber, job.message);
    } catch (...) {
        answer.error = std::current_exception();
    }
    return answer;
}

void HandOffLane::decideAhead()
{
    if (m_jobs.empty() || !m_jobs.front().ahead || m_jobs.front().ahead->decided)
        return;
    const std::shared_ptr<Ahead> ahead = m_jobs.front().ahead;
    ahead->decided = true;
    ahead->goes = m_lastDelivered;
    // What follows a message that was not delivered waits for the run, which hands it off again.
    if (!ahead->goes)
        m_jobs.pop_front();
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
        m_working = true;
        lock.unlock();
        Answer answer = run(job);
        lock.lock();
        m_working = false;
        m_lastDelivered = answer.result && answer.result->delivered();
        if (!job.ahead || !job.ahead->withdrawn)
            m_results.push_back(std::move(answer));
        decideAhead();
        m_changed.notify_all();
    }
}

} // namespace quorvel::dispatch
