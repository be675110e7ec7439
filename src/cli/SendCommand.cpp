#include "cli/SendCommand.h"

#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "cli/OutputFormat.h"
#include "cli/PasswordSource.h"
#include "common/QuorvelError.h"
#include "dispatch/reports/SendListing.h"
#include "dispatch/reports/SendListingPdfFile.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/OperatorRunDisplay.h"
#include "dispatch/session/RecipientListSelection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <unistd.h>

namespace quorvel::cli {

namespace {
const QCommandLineOption queryOption(QStringLiteral("query"),
                                     QStringLiteral("Select by the preset query CODE, as \"&Select\" does."),
                                     QStringLiteral("CODE"));
const QCommandLineOption allOption(QStringLiteral("all"),
                                   QStringLiteral("Select every row of the recipient list, as Ctrl+A does."));
const QCommandLineOption empOption(QStringLiteral("emp"),
                                   QStringLiteral("Add the employee's row to the selection list (repeatable; "
                                                  "the order given is the order sent)."),
                                   QStringLiteral("NO"));
const QCommandLineOption noticesOption(QStringLiteral("notices"),
                                       QStringLiteral("Send password notices (\"Payslip Password\")."));
const QCommandLineOption eleaveOption(QStringLiteral("eleave"),
                                      QStringLiteral("Send e-leave password notices through the user's mail "
                                                     "profile."));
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

// Passes everything to the terminal's operator; other errors the run shows (a work file that cannot be
// deleted) become one line each. The progress line is shown only to someone watching a terminal.
class SendRunOperator final : public Operator {
public:
    SendRunOperator(Operator& terminal, QTextStream& err)
        : m_terminal(terminal), m_err(err), m_showProgress(isatty(STDERR_FILENO) == 1)
    {
    }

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
    void progress(qint64 done, qint64 total, const QString& status) override
    {
        if (m_showProgress)
            m_terminal.progress(done, total, status);
    }
    void processEvents() override { m_terminal.processEvents(); }

    // One line of standard error, whatever the text holds.
    void line(const QString& text)
    {
        m_err << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified() << '\n';
        m_err.flush();
    }

private:
    Operator& m_terminal;
    QTextStream& m_err;
    bool m_showProgress;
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

void checkSelectionOptions(const QCommandLineParser& parser)
{
    if (parser.isSet(queryOption) && parser.isSet(allOption))
        throw UsageError(QStringLiteral("give --query or --all, not both"));
    if (parser.isSet(allOption) && parser.isSet(empOption))
        throw UsageError(QStringLiteral("--all selects every row already; leave out --emp"));
    if (!parser.isSet(queryOption) && !parser.isSet(allOption) && !parser.isSet(empOption))
        throw UsageError(QStringLiteral("say whom to send to: --query CODE, --all or --emp NO"));
    if (parser.isSet(noticesOption) && parser.isSet(eleaveOption))
        throw UsageError(QStringLiteral("give --notices or --eleave, not both"));
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
}

// Makes the selection list as the window would; false when the database refused the preset query
// (already reported).
bool select(const QCommandLineParser& parser, dispatch::DispatchSession& session)
{
    dispatch::RecipientList& list = session.recipients();
    if (parser.isSet(queryOption)) {
        session.chooseQuery(parser.value(queryOption));
        if (!session.Select())
            return false;
    }
    if (parser.isSet(allOption))
        list.selectAll();
    for (const QString& empNo : parser.values(empOption)) {
        const int row = list.locate(empNo);
        if (row < 0)
            throw QuorvelError(
                QStringLiteral("Employee %1 is not in the recipient list of user %2 for period %3 cycle %4: "
                               "there is no payslip for that period and cycle within the user's scope, or "
                               "the employee has no e-mail address")
                    .arg(empNo, session.userid(), session.period(), session.cycle()));
        if (!list.isSelected(row))
            list.selectRow(row);
    }
    return true;
}

} // namespace

void SendCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOptions({queryOption, allOption, empOption, noticesOption, eleaveOption, listingOption,
                       blankOption, dryRunOption});
}

int SendCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    checkSelectionOptions(parser);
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

    DispatchWindowSession window(m_options.logIn(parser, context), context, answers);
    dispatch::DispatchSession& session = window.session();
    if (!select(parser, session))
        return exitcode::failed;

    SendRunOperator op(window.op(), context.err);
    dispatch::OperatorRunDisplay display(op);
    dispatch::RecipientListSelection recipients(session);
    dispatch::DispatchTemplates templates{session.vMsg(), session.vMsg_Password(), {}};
    dispatch::DispatchRun run({session.connection(), session.settings(), templates, recipients, display, op},
                              session.dispatchLogin());
    run.setPayslipEncrypted(session.isPayslipEncrypted());
    run.setDryRunFolder(dryRunFolder);
    // Each message not sent is one line that names the employee.
    run.setNotSentReporter(
        [&op](dispatch::DispatchRun::NotSentKind kind, const dispatch::DispatchRunReport::NotSent& notSent) {
            op.line(kind == dispatch::DispatchRun::NotSentKind::Refused
                        ? notSent.employee + QStringLiteral(": ") + notSent.reason
                        : notSent.reason);
        });

    dispatch::SendListing listing(session.statusQuery());
    dispatch::SendListingContent listed;
    run.setListing([&](const QString& heading) {
        listing.setHeadingText(heading);
        listed = listing.prepare({session.companyName(), session.userid(), session.period()},
                                 QDateTime::currentDateTime(), QLocale::system());
        if (!listingFile.isEmpty())
            dispatch::SendListingPdfFile(listingFile).show(listed);
    });

    try {
        if (parser.isSet(noticesOption))
            run.sendPasswordNotices();
        else if (parser.isSet(eleaveOption))
            run.sendELeaveNotices();
        else
            run.sendPayslips();
    } catch (const dispatch::DispatchRunStopped& stopped) {
        // What went out before the stop, so that nobody has to guess whom to send again.
        context.out << '\n' << stopped.summary() << '\n';
        context.out.flush();
        throw;
    }

    // The summary counts this run's messages, not the marks in the listing: an e-leave run's listing also
    // shows the marks of the user's previous run.
    const dispatch::DispatchRunReport& report = run.report();
    context.out << listed.companyName << '\n' << listed.heading << '\n';
    OutputFormat::print(context.out, OutputFormat::Kind::Text, dispatch::SendListing::textColumns(),
                        dispatch::SendListing::textRows(listed.rows));
    if (!listingFile.isEmpty())
        context.out << "The send listing is in " << listingFile << '\n';
    context.out << '\n' << report.summaryLine(dryRunFolder) << '\n';
    return report.notSent() > 0 ? exitcode::notAllSent : exitcode::ok;
}

} // namespace quorvel::cli
