#include "cli/SendCommand.h"

#include "app/Installation.h"
#include "app/QuorvelError.h"
#include "app/StartupSettings.h"
#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "cli/OutputFormat.h"
#include "cli/PasswordSource.h"
#include "dispatch/DispatchRun.h"
#include "dispatch/OperatorRunDisplay.h"
#include "dispatch/RecipientListSelection.h"
#include "dispatch/SendListing.h"
#include "dispatch/SendListingPdfFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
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

// Passes everything to the terminal's operator, and keeps what the closing summary needs: why messages
// were not sent and how the blank-password questions were answered. The progress line is shown only to
// someone watching a terminal.
class SendRunOperator final : public Operator {
public:
    SendRunOperator(Operator& terminal, QTextStream& err)
        : m_terminal(terminal), m_err(err), m_showProgress(isatty(STDERR_FILENO) == 1)
    {
    }

    void inform(const QString& text, const QString& caption) override { m_terminal.inform(text, caption); }
    void warn(const QString& text, const QString& caption) override { m_terminal.warn(text, caption); }
    void error(const QString& text, const QString&) override
    {
        // A refused message is one line, whatever the transport put in its text.
        const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
        m_err << "not sent: " << line << '\n';
        m_err.flush();
        m_refusals << line;
    }
    bool confirm(const QString& question, const QString& caption) override
    {
        const bool cancel = m_terminal.confirm(question, caption);
        if (cancel)
            m_stoppedAt = question;
        else
            ++m_blankSkipped;
        return cancel;
    }
    void progress(qint64 done, qint64 total, const QString& status) override
    {
        if (m_showProgress)
            m_terminal.progress(done, total, status);
    }
    void processEvents() override { m_terminal.processEvents(); }

    const QStringList& refusals() const { return m_refusals; }
    int blankSkipped() const { return m_blankSkipped; }
    const QString& stoppedAt() const { return m_stoppedAt; }

private:
    Operator& m_terminal;
    QTextStream& m_err;
    bool m_showProgress;
    QStringList m_refusals;
    int m_blankSkipped = 0;
    QString m_stoppedAt;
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
        if (!QDir().mkpath(dryRunFolder))
            throw QuorvelError(
                QStringLiteral("Cannot create the folder %1 for the dry run").arg(dryRunFolder));
    }

    DispatchWindowSession window(m_options.logIn(parser, context), context, answers);
    dispatch::DispatchSession& session = window.session();
    if (!select(parser, session))
        return exitcode::failed;
    const int selected = int(session.recipients().selection().size());

    SendRunOperator op(window.op(), context.err);
    dispatch::OperatorRunDisplay display(op);
    dispatch::RecipientListSelection recipients(session);
    dispatch::DispatchTemplates templates{session.vMsg(), session.vMsg_Password(), {}};
    const Installation& installation = session.company().installation();
    dispatch::DispatchRun run({session.connection(), session.settings(), templates, recipients, display, op},
                              {session.userid(), session.period(), session.cycle(), session.companyCode(),
                               session.companyName(), installation.programFolder(),
                               session.startupSettings().pdfOwnerPassword});
    run.setPayslipEncrypted(session.isPayslip_encrypted);
    run.setDryRunFolder(dryRunFolder);
    transport::SmtpSettings tuning;
    run.setSmtpTuning(tuning);

    dispatch::SendListing listing(session.AdsQueryReport());
    dispatch::SendListingContent listed;
    run.setListing([&](const QString& heading) {
        listing.setHeadingText(heading);
        listed = listing.prepare({session.companyName(), session.userid(), session.period()},
                                 QDateTime::currentDateTime(), QLocale::system());
        if (!listingFile.isEmpty())
            dispatch::SendListingPdfFile(listingFile).show(listed);
    });

    if (parser.isSet(noticesOption))
        run.EmployeePassword1Click();
    else if (parser.isSet(eleaveOption))
        run.PayslipViewerSetup1Click();
    else
        run.EmployeePayslip1Click();

    // In a dry run nobody is recorded, so the listing counts nothing; the .eml files are what was made.
    const int done = dryRunFolder.isEmpty()
                         ? int(listed.rows.size())
                         : int(QDir(dryRunFolder).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    const int notSent = std::max(0, selected - done);

    context.out << listed.companyName << '\n' << listed.heading << '\n';
    OutputFormat::print(context.out, OutputFormat::Kind::Text, dispatch::SendListing::textColumns(),
                        dispatch::SendListing::textRows(listed.rows));
    if (!listingFile.isEmpty())
        context.out << "The send listing is in " << listingFile << '\n';
    context.out << '\n'
                << done
                << (dryRunFolder.isEmpty() ? QStringLiteral(" sent, ")
                                           : QStringLiteral(" written to %1, ").arg(dryRunFolder))
                << notSent << " not sent";
    QStringList reasons;
    const QStringList& refusals = op.refusals();
    // A few refusals are named in full; many are each on their own line of standard error already.
    if (!refusals.isEmpty() && refusals.size() <= 3)
        reasons
            << QStringLiteral("%1 refused: %2").arg(refusals.size()).arg(refusals.join(QStringLiteral("; ")));
    else if (!refusals.isEmpty())
        reasons << QStringLiteral("%1 refused, each named on its own line").arg(refusals.size());
    if (op.blankSkipped() > 0)
        reasons << QStringLiteral("%1 skipped for a blank password").arg(op.blankSkipped());
    if (!op.stoppedAt().isEmpty())
        reasons << QStringLiteral("the run was stopped at: %1").arg(op.stoppedAt());
    if (notSent > 0 && !reasons.isEmpty())
        context.out << " (" << reasons.join(QStringLiteral("; ")) << ')';
    context.out << '\n';
    return notSent > 0 ? exitcode::notAllSent : exitcode::ok;
}

} // namespace quorvel::cli
