#include "cli/SendCommand.h"

#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "cli/OutputFormat.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressBar.h"
#include "cli/SendSelection.h"
#include "cli/StopSignals.h"
#include "common/QuorvelError.h"
#include "dispatch/reports/SendListing.h"
#include "dispatch/reports/SendListingPdfFile.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/OperatorRunDisplay.h"
#include "dispatch/session/RecipientListSelection.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>
#include <unistd.h>

namespace quorvel::cli {

namespace {
const QCommandLineOption listingOption(QStringLiteral("listing"),
                                       QStringLiteral("Write the send listing to this PDF file as well."),
                                       QStringLiteral("FILE.pdf"));
const QCommandLineOption
    blankOption(QStringLiteral("blank-password"),
                QStringLiteral("For an employee with a blank password: ask, stop (end the run there) or skip "
                               "(default; asked instead when standard input is a terminal)."),
                QStringLiteral("ask|stop|skip"));
const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                      QStringLiteral("Write every message to DIR/<employee>.eml instead of "
                                                     "sending it; nobody is recorded as sent."),
                                      QStringLiteral("DIR"));
const QCommandLineOption
    testToOption(QStringLiteral("test-to"),
                 QStringLiteral("Send the --emp employee's exact message to ADDRESS instead, as a test; "
                                "nothing is recorded for the employee."),
                 QStringLiteral("ADDRESS"));
const QCommandLineOption
    noCheckOption(QStringLiteral("no-check"),
                  QStringLiteral("Skip the check before the run (see quorvel-cli check)."));

// Passes everything to the terminal's operator; other errors the run shows (a work file that cannot be
// deleted) become one line each. The progress line is shown only to someone watching a terminal.
class SendRunOperator final : public Operator {
public:
    SendRunOperator(Operator& terminal, QTextStream& err)
        : m_terminal(terminal), m_err(err), m_showProgress(isatty(STDERR_FILENO) == 1)
    {
    }
    ~SendRunOperator() override { endProgress(); }

    void inform(const QString& text, const QString& caption) override { m_terminal.inform(text, caption); }
    void warn(const QString& text, const QString& caption) override { m_terminal.warn(text, caption); }
    void error(const QString& text, const QString&) override { line(text); }
    bool confirm(const QString& question, const QString& caption) override
    {
        return m_terminal.confirm(question, caption);
    }
    std::optional<QString> askPassword(const QString& prompt, const QString& caption) override
    {
        return m_terminal.askPassword(prompt, caption);
    }
    // On a terminal, one line drawn over and over: the bar with count, rate and time left.
    void progress(qint64 done, qint64 total, const QString& status) override
    {
        if (!m_showProgress || total <= 0)
            return;
        if (!m_clock.isValid() || done == 0)
            m_clock.start();
        if (!status.isEmpty())
            m_status = status;
        m_err << "\r\033[K" << ProgressBar::line(done, total, m_clock.elapsed()) << "  " << m_status;
        m_err.flush();
        m_barShown = true;
    }
    // Ends the bar's line, so that what follows starts on a line of its own.
    void endProgress()
    {
        if (!m_barShown)
            return;
        m_err << '\n';
        m_err.flush();
        m_barShown = false;
    }
    void processEvents() override
    {
        m_terminal.processEvents();
        if (m_atPause)
            m_atPause();
    }
    // Called at each of the run's pauses, where it may be asked to stop.
    void setAtPause(std::function<void()> atPause) { m_atPause = std::move(atPause); }

    // One line of standard error, whatever the text holds.
    void line(const QString& text)
    {
        if (m_barShown)
            m_err << "\r\033[K"; // the bar comes back with the next step
        m_err << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified() << '\n';
        m_err.flush();
    }

private:
    Operator& m_terminal;
    QTextStream& m_err;
    bool m_showProgress;
    bool m_barShown = false;
    QElapsedTimer m_clock;
    QString m_status;
    std::function<void()> m_atPause;
};

TerminalOperator::Answers blankPasswordAnswers(const QCommandLineParser& parser)
{
    if (!parser.isSet(blankOption))
        return PasswordSource::stdinIsTerminal() ? TerminalOperator::Answers::Ask
                                                 : TerminalOperator::Answers::AssumeNo;
    const QString value = parser.value(blankOption).toLower();
    if (value == QLatin1String("ask"))
        return TerminalOperator::Answers::Ask;
    // The question is "Cancel Operation?": Yes stops the run, No skips the employee.
    if (value == QLatin1String("stop"))
        return TerminalOperator::Answers::AssumeYes;
    if (value == QLatin1String("skip"))
        return TerminalOperator::Answers::AssumeNo;
    throw UsageError(
        QStringLiteral("--blank-password takes ask, stop or skip, not '%1'").arg(parser.value(blankOption)));
}

void checkOptions(const QCommandLineParser& parser)
{
    SendSelection::check(parser);
    if (!parser.isSet(testToOption))
        return;
    if (SendSelection::employees(parser).size() != 1 || SendSelection::isUnsent(parser))
        throw UsageError(QStringLiteral("--test-to sends one employee's message: give exactly one --emp NO"));
    if (parser.isSet(dryRunOption))
        throw UsageError(QStringLiteral("give --test-to or --dry-run, not both"));
}

// A run stopped by a signal or the window did not finish (1); one that finished without sending to every
// employee of its selection says so (3).
int exitStatusOf(const dispatch::DispatchRunReport& report)
{
    if (!report.interruptedBy.isEmpty())
        return exitcode::failed;
    return report.notSent() > 0 ? exitcode::notAllSent : exitcode::ok;
}

} // namespace

void SendCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    SendSelection::addTo(parser);
    parser.addOptions({listingOption, blankOption, dryRunOption, testToOption, noCheckOption});
}

int SendCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    checkOptions(parser);
    const TerminalOperator::Answers answers = blankPasswordAnswers(parser);
    const QString listingFile =
        parser.isSet(listingOption) ? OptionValues::outputFile(parser, listingOption) : QString();
    QString dryRunFolder;
    if (parser.isSet(dryRunOption)) {
        dryRunFolder = QFileInfo(OptionValues::required(parser, dryRunOption)).absoluteFilePath();
        // The messages carry payslips: a folder made for them is its owner's only; one that is there
        // already keeps the mode its owner gave it.
        const bool isNew = !QFileInfo::exists(dryRunFolder);
        if (!QDir().mkpath(dryRunFolder) ||
            (isNew &&
             !QFile::setPermissions(dryRunFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
            throw QuorvelError(
                QStringLiteral("Cannot create the folder %1 for the dry run").arg(dryRunFolder));
    }

    // A dry run records and resets nothing, so it needs no run lock; any other run holds it from before
    // its login writes the service rows until it ends.
    DispatchWindowSession window(m_options.logIn(parser, context,
                                                 dryRunFolder.isEmpty()
                                                     ? CompanyLoginOptions::RunLock::TakeForRun
                                                     : CompanyLoginOptions::RunLock::Respect),
                                 context, answers);
    dispatch::DispatchSession& session = window.session();
    dispatch::UnsentSelection::Result unsent;
    if (!SendSelection::select(parser, session, &unsent))
        return exitcode::failed;
    if (!unsent.inDoubt.isEmpty() && !parser.isSet(QStringLiteral("include-in-doubt")))
        context.out << dispatch::UnsentSelection::inDoubtLine(unsent.inDoubt) << '\n';
    if (SendSelection::isUnsent(parser) && session.recipients().selection().empty()) {
        context.out << "Nobody is left to send: " << unsent.alreadySent
                    << " employee(s) of the selection have an accepted message of this kind for "
                    << session.period() << ' ' << session.cycle() << " already.\n";
        return exitcode::ok;
    }

    SendRunOperator op(window.op(), context.err);
    dispatch::OperatorRunDisplay display(op);
    dispatch::RecipientListSelection recipients(session);
    dispatch::DispatchTemplates templates{session.vMsg(), session.vMsg_Password(), {}};
    dispatch::DispatchRun run({session.connection(), session.settings(), templates, recipients, display, op},
                              session.dispatchLogin());
    run.adoptLock(window.takeRunLock());
    run.options().isPayslipEncrypted = session.isPayslipEncrypted();
    run.options().dryRunFolder = dryRunFolder;
    run.options().testAddress = parser.value(testToOption);
    if (!parser.isSet(noCheckOption))
        // The findings go to standard error before the first message, a clean check says nothing; findings
        // that block the run end it with them as the error.
        run.options().preflightGate = [&op](const dispatch::PreflightFindings& findings) {
            if (!findings.problems.isEmpty() || !findings.identityCardPasswords.isEmpty())
                for (const QString& line : findings.lines())
                    op.line(QStringLiteral("check: ") + line);
            return true;
        };
    // Each message not sent is one line that names the employee.
    run.options().notSentReporter = [&op](dispatch::DispatchRun::NotSentKind kind,
                                          const dispatch::DispatchRunReport::NotSent& notSent) {
        op.line(kind == dispatch::DispatchRun::NotSentKind::Refused
                    ? notSent.employee + QStringLiteral(": ") + notSent.reason
                    : notSent.reason);
    };

    dispatch::SendListing listing(session.statusQuery());
    dispatch::SendListingContent listed;
    run.options().listing = [&](const QString& heading) {
        op.endProgress();
        listing.setHeadingText(heading);
        listed = listing.prepare({session.companyName(), session.userid(), session.period()},
                                 QDateTime::currentDateTime(), QLocale::system());
        if (!listingFile.isEmpty())
            dispatch::SendListingPdfFile(listingFile).show(listed);
    };

    // A shutdown, Ctrl-C or a closed terminal ends the run in good order: what the relay has is recorded,
    // the summary printed, and the exit status says the run did not finish.
    const StopSignals stopSignals;
    bool stopping = false;
    op.setAtPause([&run, &op, &stopping] {
        if (StopSignals::received() == 0 || stopping)
            return;
        stopping = true;
        op.line(
            QStringLiteral("%1: the run stops once the mail server has answered for the message it holds; "
                           "a second signal ends it at once.")
                .arg(StopSignals::receivedName()));
        run.requestStop(StopSignals::receivedName());
    });
    try {
        if (SendSelection::isNotices(parser))
            run.sendPasswordNotices();
        else if (SendSelection::isELeave(parser))
            run.sendELeaveNotices();
        else
            run.sendPayslips();
    } catch (const dispatch::DispatchRunStopped& stopped) {
        op.endProgress();
        // What went out before the stop, so that nobody has to guess whom to send again.
        context.out << '\n' << stopped.summary() << '\n';
        context.out.flush();
        throw;
    }

    // The summary counts this run's messages, not the marks in the listing: an e-leave run's listing also
    // shows the marks of the user's previous run.
    op.endProgress();
    const dispatch::DispatchRunReport& report = run.report();
    if (report.cancelledAtCheck || report.test) {
        context.out << report.summaryLine(dryRunFolder) << '\n';
        return exitStatusOf(report);
    }
    context.out << listed.companyName << '\n' << listed.heading << '\n';
    OutputFormat::print(
        context.out, OutputFormat::Kind::Text, dispatch::SendListing::textColumns(), listed.rows.size(),
        [&listed](qsizetype row) { return dispatch::SendListing::textRow(listed.rows.at(row)); });
    if (!listingFile.isEmpty())
        context.out << "The send listing is in " << listingFile << '\n';
    context.out << '\n' << report.summaryLine(dryRunFolder) << '\n';
    return exitStatusOf(report);
}

} // namespace quorvel::cli
