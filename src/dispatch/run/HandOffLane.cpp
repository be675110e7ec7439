#include "dispatch/run/HandOffLane.h"

namespace quorvel::dispatch {

HandOffLane::HandOffLane(transport::MailHandOff& handOff)
    : m_handOff(handOff), m_threaded(handOff.runsOffThread())
{
    if (m_threaded)
        m_thread = std::thread([this] { work(); });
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
    m_thread.join();
}

void HandOffLane::submit(const QString& employeeNumber, const transport::MailMessage& message)
{
    m_submitted = true;
    if (!m_threaded) {
        try {
            m_result = m_handOff.handOff(employeeNumber, message);
        } catch (...) {
            m_error = std::current_exception();
        }
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_job.emplace(employeeNumber, message);
    }
    m_changed.notify_all();
}

bool HandOffLane::waitFor(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, wait, [this] { return m_result.has_value() || m_error; });
}

transport::MailHandOff::Result HandOffLane::take()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_result.has_value() || m_error; });
    m_submitted = false;
    if (m_error) {
        const std::exception_ptr error = std::exchange(m_error, nullptr);
        std::rethrow_exception(error);
    }
    transport::MailHandOff::Result result = std::move(*m_result);
    m_result.reset();
    return result;
}

void HandOffLane::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job.has_value(); });
        if (!m_job)
            return; // stopping with nothing in flight
        const auto [employeeNumber, message] = std::move(*m_job);
        m_job.reset();
        lock.unlock();
        std::optional<transport::MailHandOff::Result> result;
        std::exception_ptr error;
        try {
            result = m_handOff.handOff(employeeNumber, message);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_result = std::move(result);
        m_error = error;
        m_changed.notify_all();
    }
}

} // namespace quorvel::dispatch
