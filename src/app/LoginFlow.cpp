/*
 * Holds the login dialog's state between calls. beginGetLogin arms the close flag, show opens the
 * tables and resets the counter, and attempt runs LoginCheck and records a success. close turns
 * the recorded verdict into a LoginResult only when that success has cleared the flag; logout and
 * the attempt limit set it again. The Today function supplies the date that the default period is
 * built from.
 */
#include "app/LoginFlow.h"

#include "app/CompanySession.h"
#include "app/PayrollPeriod.h"

namespace quorvel {

const QString LoginFlow::invalidPeriod = QStringLiteral("Invalid Period !");
const QString LoginFlow::closeFlag = QStringLiteral("T");

LoginFlow::LoginFlow(CompanySession& session, QString serviceId, QString servicePassword, Today today)
    : m_session(session), m_check(session, std::move(serviceId), std::move(servicePassword)),
      m_today(std::move(today))
{
}

void LoginFlow::beginGetLogin()
{
    m_customizeFlag = closeFlag;
    m_closeRequested = false;
    m_success.reset();
}

LoginFlow::Shown LoginFlow::show()
{
    m_session.openEncrypted(m_session.serviceRows());
    m_session.openEncrypted(m_session.employees());
    m_session.openPlain(m_session.loginPayGroups());
    m_session.users().close();
    m_session.openEncrypted(m_session.users());
    m_loginTime = 1;
    // Example: shown on 15 March 2024, the period box gets "202403", the cycle "E" and the
    // password box is emptied.
    return Shown{PayrollPeriod::ofDate(m_today()), QStringLiteral("E"), QString()};
}

std::optional<LoginFlow::StoredChoice> LoginFlow::leaveUserId(const QString& id)
{
    data::Table& users = m_session.users();
    m_session.openEncrypted(users);
    if (!users.findKey({id}))
        return std::nullopt;
    StoredChoice choice{users.asString(QStringLiteral("PERIOD")), users.asString(QStringLiteral("CYCLE"))};
    // Only the cycle changes for a blank period; the blank period itself is handed back as stored.
    if (choice.period.trimmed().isEmpty())
        choice.cycle = QStringLiteral("E");
    return choice;
}

LoginFlow::PeriodLeft LoginFlow::leavePeriod(const QString& text) const
{
    switch (PayrollPeriod::checkMonth(text)) {
    case PayrollPeriod::MonthCheck::Valid:
        // Example: entering with "202405" and leaving with "202413" restores "202405"; leaving
        // with "2024AB" keeps the typed text but still shows the message.
        return {text, {}};
    case PayrollPeriod::MonthCheck::OutOfRange:
        return {m_oldPeriod, invalidPeriod};
    case PayrollPeriod::MonthCheck::NotANumber:
        break;
    }
    return {text, invalidPeriod};
}

QString LoginFlow::stepPeriod(const QString& text, int months)
{
    return PayrollPeriod::stepped(text, months);
}

LoginCheck::Verdict LoginFlow::attempt(const QString& id, const QString& password, const QString& period)
{
    // The limit is tested before the counter moves. Calls one to three run with loginTime 1 to 3;
    // the fourth sees 4 and marks the dialog to close without a login, so a failure there ends it.
    // Marking before the check also ends it when the check throws.
    if (m_loginTime >= lastAttempt) {
        m_customizeFlag = closeFlag;
        m_closeRequested = true;
    }
    ++m_loginTime;
    LoginCheck::Verdict verdict = m_check.check(id, password, period);
    if (verdict.accepted) {
        // Clearing the flag set by beginGetLogin or by the limit is what lets close hand over
        // values.
        m_customizeFlag.clear();
        m_closeRequested = true;
        m_success = verdict;
    }
    return verdict;
}

void LoginFlow::logout()
{
    // Sets the flag even after a success, so close then returns nothing.
    m_customizeFlag = closeFlag;
    m_closeRequested = true;
}

std::optional<LoginResult> LoginFlow::close(const QString& id, const QString& period, const QString& cycle,
                                            const QString& companyName)
{
    if (m_customizeFlag == closeFlag || !m_success) {
        m_canLogin = false;
        return std::nullopt;
    }
    m_canLogin = true;
    // "MASTER" keeps whatever restriction the dispatch window already holds.
    std::optional<QString> queryid;
    // A service or user-table login passes its query text, which is empty for the service login.
    if (id != LoginCheck::masterId)
        queryid = m_success->query;
    return LoginResult::make(id, period, cycle, companyName, m_success->hideWage, queryid);
}

} // namespace quorvel
