#include "dispatch/run/MarkGroup.h"

#include "data/Connection.h"
#include "data/Savepoint.h"

namespace quorvel::dispatch {

MarkGroup::MarkGroup(data::Connection& company, std::chrono::milliseconds window)
    : m_company(company), m_window(window)
{
}

MarkGroup::~MarkGroup()
{
    try {
        commit();
    } catch (...) {
        // Rolled back with the connection's open transaction; the run's own error is what is reported.
    }
}

void MarkGroup::add(const std::function<void()>& write)
{
    if (!m_open) {
        // Inside a caller's transaction the caller decides when it ends.
        if (m_company.inTransaction()) {
            data::Savepoint savepoint(m_company, QStringLiteral("QUORVEL_MARK"));
            write();
            savepoint.release();
            return;
        }
        m_company.beginTransaction();
        m_open = true;
        m_pending = 0;
        m_age.start();
    }
    // One name for every mark: the engine prepares each statement text once.
    data::Savepoint savepoint(m_company, QStringLiteral("QUORVEL_MARK"));
    write();
    savepoint.release();
    ++m_pending;
}

void MarkGroup::commitIfDue()
{
    if (m_open && m_age.elapsed() >= m_window.count())
        commit();
}

void MarkGroup::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_pending = 0;
    try {
        m_company.commit();
    } catch (...) {
        try {
            m_company.rollback();
        } catch (...) {
            // The commit's failure is what matters.
        }
        throw;
    }
}

std::chrono::milliseconds MarkGroup::waitLeft() const
{
    if (!m_open)
        return std::chrono::hours(1);
    return std::max(std::chrono::milliseconds(0), m_window - std::chrono::milliseconds(m_age.elapsed()));
}

} // namespace quorvel::dispatch
