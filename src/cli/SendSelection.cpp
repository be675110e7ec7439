/*
 * Declares the selection options shared by send and check, and builds the selection in a fixed
 * order: the preset query through Select, then every row, then each --emp row in the order given,
 * then the unsent filter. The unsent filter reads the send journal for the session's period, cycle
 * and message kind. check rejects option combinations before any login, and kind maps --notices
 * and --eleave to a journal entry kind, with Payslip when neither is given.
 */
#include "cli/SendSelection.h"

#include "common/QuorvelError.h"
#include "dispatch/run/SendJournal.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/session/UnsentSelection.h"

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
const QCommandLineOption
    unsentOption(QStringLiteral("unsent"),
                 QStringLiteral("Only those not yet sent: leave out every employee the send journal has an "
                                "accepted message of this kind for, for the period and cycle (alone: from "
                                "the whole list)."));
const QCommandLineOption
    includeInDoubtOption(QStringLiteral("include-in-doubt"),
                         QStringLiteral("With --unsent: also those whose message is in doubt (a run stopped "
                                        "while the relay was taking it; see journal --in-doubt)."));
const QCommandLineOption noticesOption(QStringLiteral("notices"),
                                       QStringLiteral("Send password notices (\"Payslip Password\")."));
const QCommandLineOption eleaveOption(QStringLiteral("eleave"),
                                      QStringLiteral("Send e-leave password notices through the user's mail "
                                                     "profile."));
} // namespace

// With withELeave false, --eleave is never registered, which is why isELeave looks at optionNames
// before calling isSet.
void SendSelection::addTo(QCommandLineParser& parser, bool withELeave)
{
    parser.addOptions({queryOption, allOption, empOption, unsentOption, includeInDoubtOption, noticesOption});
    if (withELeave)
        parser.addOption(eleaveOption);
}

void SendSelection::check(const QCommandLineParser& parser)
{
    if (parser.isSet(queryOption) && parser.isSet(allOption))
        throw UsageError(QStringLiteral("give --query or --all, not both"));
    // --query may go with --emp: the employees are then added to the rows the query selected.
    if (parser.isSet(allOption) && parser.isSet(empOption))
        throw UsageError(QStringLiteral("--all selects every row already; leave out --emp"));
    // --unsent by itself counts as a choice; its help text says it then works from the whole list.
    if (!parser.isSet(queryOption) && !parser.isSet(allOption) && !parser.isSet(empOption) &&
        !parser.isSet(unsentOption))
        throw UsageError(QStringLiteral("say whom to send to: --query CODE, --all, --emp NO or --unsent"));
    // --include-in-doubt only widens the unsent filter, so without --unsent it would do nothing.
    if (parser.isSet(includeInDoubtOption) && !parser.isSet(unsentOption))
        throw UsageError(QStringLiteral("--include-in-doubt goes with --unsent"));
    if (parser.isSet(noticesOption) && isELeave(parser))
        throw UsageError(QStringLiteral("give --notices or --eleave, not both"));
    // Positional arguments are refused, so a stray word cannot pass unnoticed.
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
}

bool SendSelection::isNotices(const QCommandLineParser& parser)
{
    return parser.isSet(noticesOption);
}

bool SendSelection::isELeave(const QCommandLineParser& parser)
{
    // optionNames lists only the options found on the command line, so isSet is never asked about
    // an option this parser did not register.
    return parser.optionNames().contains(QStringLiteral("eleave")) && parser.isSet(eleaveOption);
}

bool SendSelection::isUnsent(const QCommandLineParser& parser)
{
    return parser.isSet(unsentOption);
}

QStringList SendSelection::employees(const QCommandLineParser& parser)
{
    return parser.values(empOption);
}

dispatch::SendJournalEntry::Kind SendSelection::kind(const QCommandLineParser& parser)
{
    // check refuses --notices together with --eleave, so after check at most one of these branches
    // applies.
    if (isNotices(parser))
        return dispatch::SendJournalEntry::Kind::PasswordNotice;
    if (isELeave(parser))
        return dispatch::SendJournalEntry::Kind::ELeaveNotice;
    return dispatch::SendJournalEntry::Kind::Payslip;
}

bool SendSelection::select(const QCommandLineParser& parser, dispatch::DispatchSession& session,
                           dispatch::UnsentSelection::Result* unsent)
{
    dispatch::RecipientList& list = session.recipients();
    // The steps run in a fixed order so that the unsent filter at the end sees the finished
    // selection.
    if (parser.isSet(queryOption)) {
        session.chooseQuery(parser.value(queryOption));
        if (!session.Select())
            return false;
    }
    if (parser.isSet(allOption))
        list.selectAll();
    for (const QString& empNo : parser.values(empOption)) {
        const int row = list.locate(empNo);
        // A missing employee ends the whole command with an error instead of being skipped, so a
        // run never quietly sends to fewer people than were named.
        if (row < 0)
            throw QuorvelError(
                QStringLiteral("Employee %1 is not in the recipient list of user %2 for period %3 cycle %4: "
                               "there is no payslip for that period and cycle within the user's scope, or "
                               "the employee has no e-mail address")
                    .arg(empNo, session.userid(), session.period(), session.cycle()));
        // A row that is already selected, by the query or by a repeated --emp, is not selected a
        // second time.
        if (!list.isSelected(row))
            list.selectRow(row);
    }
    // The journal is read through the session's own connection, with the session's period, cycle
    // and the kind the options send.
    if (parser.isSet(unsentOption)) {
        const dispatch::SendJournal journal(session.connection());
        const dispatch::UnsentSelection::Result result =
            dispatch::UnsentSelection::apply(list, journal, session.period(), session.cycle(), kind(parser),
                                             parser.isSet(includeInDoubtOption));
        // unsent may be null; the result is then used only for filtering the list and is not
        // returned.
        if (unsent)
            *unsent = result;
    }
    // true also when the selection ended up empty; callers such as send check for that themselves.
    return true;
}

} // namespace quorvel::cli
