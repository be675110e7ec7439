/*
 * Gives command-line code the dispatch window's state for a logged-in company. The constructor
 * wires a terminal operator into a dispatch session, applies the login and runs the show sequence.
 * The lookups then read the session's employee table and recipient list. requireEmployee and
 * recipient move the employee table's current record, and employeePassword reads whatever record
 * is current.
 */
#include "cli/DispatchWindowSession.h"

#include "common/QuorvelError.h"
#include "dispatch/session/ShowSequence.h"

namespace quorvel::cli {

// m_session takes a reference to the session held inside m_loggedIn, so m_loggedIn must be
// declared, and thus initialized, before m_session.
DispatchWindowSession::DispatchWindowSession(CompanyLoginOptions::LoggedIn loggedIn, CliContext& context,
                                             TerminalOperator::Answers answers)
    : m_loggedIn(std::move(loggedIn)), m_operator(context.out, context.err, answers),
      m_session(*m_loggedIn.session, m_operator)
{
    // The company name and login are applied before the show sequence runs, so it works with this
    // user, period and cycle.
    m_session.setCompanyName(m_loggedIn.company.name);
    m_session.applyLogin(m_loggedIn.login);
    dispatch::ShowSequence(m_session).run();
}

void DispatchWindowSession::requireEmployee(const QString& empNo)
{
    // An empty number is refused without a lookup. Otherwise findKey both tests for the employee
    // and, on success, leaves that employee current.
    if (empNo.isEmpty() || !m_session.employees().findKey({empNo}))
        throw QuorvelError(
            QStringLiteral("There is no employee \"%1\" in company %2").arg(empNo, m_session.companyCode()));
}

dispatch::PayslipRecipient DispatchWindowSession::recipient(const QString& empNo)
{
    requireEmployee(empNo);
    dispatch::RecipientList& list = m_session.recipients();
    const int row = list.locate(empNo);
    // A negative row means the employee is not in the recipient list built by the show sequence.
    if (row < 0)
        throw QuorvelError(
            QStringLiteral("Employee %1 has no payslip in the recipient list of user %2 for period %3 cycle "
                           "%4: there is no payslip for that period and cycle within the user's scope, or "
                           "the employee has no e-mail address")
                .arg(empNo, m_session.userid(), m_session.period(), m_session.cycle()));
    dispatch::PayslipRecipient result;
    result.employeeNumber = empNo;
    // storedPdf stays empty unless the session holds stored payslips.
    if (m_session.hasStoredPayslips())
        result.storedPdf = list.storedPayslip(row);
    return result;
}

QString DispatchWindowSession::employeePassword()
{
    return m_session.employees().asString(QStringLiteral("E_PASS"));
}

dispatch::PayslipRunValues DispatchWindowSession::runValues() const
{
    return {m_session.userid(), m_session.period(), m_session.cycle()};
}

QImage DispatchWindowSession::logo() const
{
    return m_session.logoFile().isEmpty() ? QImage() : QImage(m_session.logoFile());
}

} // namespace quorvel::cli
