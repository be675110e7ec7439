/*
 * Writes the EMPSTATUS flag of the user's EMPSERV.ADT rows. reset clears every row of the user
 * with one update statement. markSent sets "I" on the row keyed by employee and user, and creates
 * that row when it is absent.
 */
#include "dispatch/run/SendStatus.h"

#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"

namespace quorvel::dispatch {

SendStatus::SendStatus(data::Connection& company, QString userId)
    : m_company(company), m_userId(std::move(userId)), m_empserv(company, QStringLiteral("EMPSERV.ADT"))
{
    // The key has two parts, so findKey in markSent takes the employee number first and then the
    // user id.
    m_empserv.setIndexFieldNames(QStringLiteral("EMP_NO;USERID"));
}

void SendStatus::reset()
{
    data::Query reset(m_company);
    reset.setSql({QStringLiteral("update empserv set EMPSTATUS=NULL WHERE USERID=:USERID")});
    reset.setParam(QStringLiteral("USERID"), m_userId);
    reset.execSql();
}

void SendStatus::markSent(const QString& EMP_NO)
{
    if (!m_empserv.isOpen())
        m_empserv.open();
    if (m_empserv.findKey({EMP_NO, m_userId})) {
        m_empserv.edit();
    } else {
        // No row exists for this pair yet, so the new row gets both key fields before its status
        // is set.
        m_empserv.append();
        m_empserv.setValue(QStringLiteral("emp_no"), EMP_NO);
        m_empserv.setValue(QStringLiteral("USERID"), m_userId);
    }
    try {
        m_empserv.setValue(QStringLiteral("EMPSTATUS"), QStringLiteral("I"));
        m_empserv.post();
    } catch (...) {
        // Left in edit state, the table would refuse the next employee's look-up.
        m_empserv.cancel();
        throw;
    }
}

} // namespace quorvel::dispatch
