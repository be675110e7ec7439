#pragma once

#include "cli/CompanyLoginOptions.h"
#include "cli/TerminalOperator.h"
#include "dispatch/documents/PayslipFiles.h"
#include "dispatch/session/DispatchSession.h"

#include <QImage>

namespace quorvel::cli {

// A logged-in company with the dispatch window's state as it stands after the window is shown: the show
// sequence has read the settings, the payslip encryption switch, the tables and the recipient list, so
// the commands built on it work by the same rules as the desktop. The settings file is only read here.
class DispatchWindowSession {
public:
    DispatchWindowSession(CompanyLoginOptions::LoggedIn loggedIn, CliContext& context,
                          TerminalOperator::Answers answers = TerminalOperator::Answers::AssumeNo);
    DispatchWindowSession(const DispatchWindowSession&) = delete;
    DispatchWindowSession& operator=(const DispatchWindowSession&) = delete;

    dispatch::DispatchSession& session() { return m_session; }
    const CompanyLoginOptions::LoggedIn& loggedIn() const { return m_loggedIn; }
    // The run lock the login took for a dispatch run (CompanyLoginOptions::RunLock::TakeForRun), handed
    // over to the run.
    std::unique_ptr<dispatch::DispatchRunLock> takeRunLock() { return std::move(m_loggedIn.runLock); }
    Operator& op() { return m_operator; }

    // Makes the employee the current record of the employee table; QuorvelError when there is none.
    void requireEmployee(const QString& empNo);

    // The employee's row of the recipient list, as a dispatch run takes it. QuorvelError naming the
    // employee when the employee is unknown or has no row (no payslip for the period and cycle within
    // the user's scope, or no e-mail address).
    dispatch::PayslipRecipient recipient(const QString& empNo);

    // E_PASS of the employee (made current by requireEmployee or recipient).
    QString employeePassword();

    // The login's user, period and cycle, for the payslip query.
    dispatch::PayslipRunValues runValues() const;

    // The company logo as the show sequence found it; a null image when there is none.
    QImage logo() const;

private:
    CompanyLoginOptions::LoggedIn m_loggedIn;
    TerminalOperator m_operator;
    dispatch::DispatchSession m_session;
};

} // namespace quorvel::cli
