/*
 * The gate is one mutex-guarded state that moves from Pending to Open or Withdrawn only once,
 * because decide ignores later calls. Calling open after withdraw, or the reverse, changes
 * nothing.
 */
#include "transport/ContentGate.h"

namespace quorvel::transport {

void ContentGate::open()
{
    decide(Decision::Open);
}

void ContentGate::withdraw()
{
    decide(Decision::Withdrawn);
}

bool ContentGate::waitUntilDecided()
{
    std::unique_lock lock(m_mutex);
    // The predicate guards against spurious wakeups and returns at once if the decision came
    // before the wait.
    m_decided.wait(lock, [this] { return m_decision != Decision::Pending; });
    return m_decision == Decision::Open;
}

bool ContentGate::isWithdrawn() const
{
    const std::lock_guard lock(m_mutex);
    return m_decision == Decision::Withdrawn;
}

void ContentGate::decide(Decision decision)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_decision != Decision::Pending)
            return;
        m_decision = decision;
    }
    m_decided.notify_all();
}

} // namespace quorvel::transport
