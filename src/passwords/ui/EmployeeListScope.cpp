#include "passwords/ui/EmployeeListScope.h"

#include "dispatch/session/DispatchSession.h"

namespace quorvel::passwords::ui {

EmployeeListScope::EmployeeListScope(dispatch::DispatchSession& session) : m_session(session)
{
    m_session.employees().setIndexFieldNames(QStringLiteral("EMP_NAME"));
    m_session.setEmployeeFilter(true);
}

EmployeeListScope::~EmployeeListScope()
{
    // The filter goes first: it cannot fail, and a table left filtered would hide employees from the
    // next dispatch run.
    m_session.setEmployeeFilter(false);
    try {
        m_session.employees().setIndexFieldNames(QStringLiteral("EMP_NO"));
    } catch (...) {
        // EMP_NO is the table's key, so this cannot fail on a table that could be ordered by name.
    }
}

} // namespace quorvel::passwords::ui
