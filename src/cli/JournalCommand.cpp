/*
 * Logs in and prints the company's send journal as a table. The period and cycle filters are set
 * only when the user gave those options, because the login fills in defaults for them. --employee
 * narrows the journal to one employee, and --in-doubt switches to the journal's in-doubt query. An
 * empty result prints nothing at all, not even a header row.
 */
#include "cli/JournalCommand.h"

#include "cli/OutputFormat.h"
#include "dispatch/run/SendJournal.h"

namespace quorvel::cli {

namespace {
const QCommandLineOption employeeOption(QStringLiteral("employee"),
                                        QStringLiteral("Only the entries of this employee."),
                                        QStringLiteral("NO"));
const QCommandLineOption inDoubtOption(
    QStringLiteral("in-doubt"),
    QStringLiteral("Only the entries still in doubt: messages a run was handing to the relay when it ended, "
                   "with no accepted message of the same kind for the employee since."));
} // namespace

void JournalCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOptions({employeeOption, inDoubtOption, OutputFormat::option()});
}

int JournalCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    // Stray arguments are refused before the login, so no connection is opened for a mistyped
    // command.
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const CompanyLoginOptions::LoggedIn in = m_options.logIn(parser, context);

    dispatch::SendJournal::Filter filter;
    // The login supplies a period and cycle even when none were typed. Testing isSet keeps those
    // defaults from narrowing the list, so running without --period lists every period.
    if (parser.isSet(QStringLiteral("period")))
        filter.period = in.login.period;
    if (parser.isSet(QStringLiteral("cycle")))
        filter.cycle = in.login.cycle;
    // When --employee is absent the value is an empty string, and the filter receives it as it is.
    filter.employee = parser.value(employeeOption);
    const dispatch::SendJournal journal(in.session->connection());
    const QList<dispatch::SendJournalEntry> entries =
        parser.isSet(inDoubtOption) ? journal.inDoubt(filter) : journal.entries(filter);
    // Returning before printing means a company that never sent produces no header either.
    if (entries.isEmpty())
        return exitcode::ok;

    QList<QStringList> rows;
    rows.reserve(entries.size());
    for (const dispatch::SendJournalEntry& e : entries)
        rows << QStringList{e.at.toString(Qt::ISODate),
                            e.runId,
                            e.userId,
                            e.period,
                            e.cycle,
                            dispatch::SendJournalEntry::kindName(e.kind),
                            e.employee,
                            e.address,
                            dispatch::SendJournalEntry::outcomeName(e.outcome),
                            e.queueId,
                            e.attachmentSha256.isEmpty() ? QString() : QString::number(e.attachmentSize),
                            e.attachmentSha256,
                            e.messageId,
                            e.reply};
    // The fourteen headers follow the order of the row fields built above, so a column added to
    // one list must be added at the same place in the other.
    OutputFormat::print(context.out, format,
                        {QStringLiteral("time"), QStringLiteral("run"), QStringLiteral("user"),
                         QStringLiteral("period"), QStringLiteral("cycle"), QStringLiteral("kind"),
                         QStringLiteral("emp_no"), QStringLiteral("address"), QStringLiteral("outcome"),
                         QStringLiteral("queue_id"), QStringLiteral("size"), QStringLiteral("sha256"),
                         QStringLiteral("message_id"), QStringLiteral("reply")},
                        rows, {QStringLiteral("size")});
    return exitcode::ok;
}

} // namespace quorvel::cli
