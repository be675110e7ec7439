#include "dispatch/run/SendStatus.h"

#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/Savepoint.h"

#include <QThread>
#include <optional>

namespace quorvel::dispatch {

SendStatus::SendStatus(data::Connection& company, QString userId)
    : m_company(company), m_userId(std::move(userId)), m_empserv(company, QStringLiteral("EMPSERV.ADT"))
{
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

void SendStatus::recordSent(const QString& EMP_NO, const std::function<void()>& alongside)
{
    std::chrono::milliseconds pause = m_firstPause;
    for (int attempt = 1;; ++attempt) {
        try {
            // Inside a caller's transaction the caller decides; otherwise the mark and what goes with it
            // are committed together, so a crash between them cannot leave one without the other.
            // Inside a caller's transaction (a group of marks) a failed try is undone to its savepoint, so
            // the next try starts clean and the marks before it stay.
            std::optional<data::Transaction> transaction;
            std::optional<data::Savepoint> savepoint;
            if (m_company.inTransaction())
                savepoint.emplace(m_company, QStringLiteral("QUORVEL_MARK_TRY"));
            else
                transaction.emplace(m_company);
            markSent(EMP_NO);
            if (alongside)
                alongside();
            if (transaction)
                transaction->commit();
            else
                savepoint->release();
            return;
        } catch (const QuorvelError&) {
            if (attempt >= m_attempts)
                throw;
        }
        QThread::msleep(static_cast<unsigned long>(pause.count()));
        pause *= 2;
    }
}

} // namespace quorvel::dispatch
