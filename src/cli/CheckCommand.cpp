#include "cli/CheckCommand.h"

#include "cli/DispatchWindowSession.h"
#include "cli/SendSelection.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/MailProfileCheck.h"
#include "dispatch/run/OperatorRunDisplay.h"
#include "dispatch/session/RecipientListSelection.h"

namespace quorvel::cli {

void CheckCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    // The e-leave notices go through the user's mail profile, which only their run loads.
    SendSelection::addTo(parser, false);
}

int CheckCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    SendSelection::check(parser);
    DispatchWindowSession window(m_options.logIn(parser, context), context);
    dispatch::DispatchSession& session = window.session();
    if (!SendSelection::select(parser, session))
        return exitcode::failed;

    dispatch::OperatorRunDisplay display(window.op());
    dispatch::RecipientListSelection recipients(session);
    dispatch::DispatchTemplates templates{session.vMsg(), session.vMsg_Password(), {}};
    dispatch::DispatchRun run(
        {session.connection(), session.settings(), templates, recipients, display, window.op()},
        session.dispatchLogin());
    run.options().isPayslipEncrypted = session.isPayslipEncrypted();
    // Without an SMTP server the messages go through the mail profile: its store and submission server
    // are checked as the relay would be.
    dispatch::MailProfileCheck profileCheck(window.op(), {});
    run.options().profileCheck = [&profileCheck](dispatch::PreflightFindings& findings) {
        profileCheck.run(findings);
    };
    const dispatch::PreflightFindings findings = run.preflight(SendSelection::isNotices(parser));
    for (const QString& line : findings.lines())
        context.out << line << '\n';
    if (findings.blocksRun())
        return exitcode::failed;
    return findings.problems.isEmpty() ? exitcode::ok : exitcode::notAllSent;
}

} // namespace quorvel::cli
