/*
 * Works on a mail profile's mailbox from the command line, one action per call. run checks the
 * action name and its argument count, logs on to the chosen profile through a terminal operator,
 * and hands the session to the branch or helper for that action. Listing, showing, finding and the
 * Outbox print through OutputFormat. Saving, toggling, deleting and discarding act on a message
 * entry given as text. forward loads a .msg file into a new Outbox message, saves it to one
 * address and submits it through the profile. Warnings go to the error stream, and failures are
 * thrown as usage or Quorvel errors.
 */
#include "cli/MailboxCommand.h"

#include "cli/OptionValues.h"
#include "cli/OutputFormat.h"
#include "cli/TerminalOperator.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/outbox/OutboxMessage.h"
#include "transport/mapi/outbox/OutboxQueue.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/mapi/session/MessageIdSearch.h"
#include "transport/mapi/session/MessageView.h"
#include "transport/mapi/session/ProfileSubmission.h"

namespace quorvel::cli {

using namespace transport::mapi;

namespace {

const QCommandLineOption profileOption(QStringLiteral("profile"),
                                       QStringLiteral("The mail profile to open (default: Default)."),
                                       QStringLiteral("NAME"));
const QCommandLineOption
    sortOption(QStringLiteral("sort"),
               QStringLiteral("list: sort by subject, to, size, date, read or attachment."),
               QStringLiteral("COLUMN"));
// Only valid together with --sort; listFolder refuses it on its own.
const QCommandLineOption reverseOption(QStringLiteral("reverse"), QStringLiteral("list: reverse the sort."));
const QCommandLineOption outOption(QStringLiteral("out"),
                                   QStringLiteral("save-attachment, save-message: the file to write."),
                                   QStringLiteral("FILE"));
const QCommandLineOption
    messageIdOption(QStringLiteral("message-id"),
                    QStringLiteral("find: the Message-ID to look for (as 'journal' prints it)."),
                    QStringLiteral("ID"));
const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("forward: the address to send to."),
                                  QStringLiteral("ADDRESS"));

// The same text serves as the positional argument's help and as the tail of the errors for a
// missing or unknown action.
const QString kUsage = QStringLiteral("folders | list FOLDER | show ENTRY | save-attachment ENTRY NUMBER | "
                                      "save-message ENTRY | toggle-read ENTRY "
                                      "| delete ENTRY | forward FILE.msg | outbox | discard ENTRY | "
                                      "find --message-id ID");

// Maps a --sort name, in any letter case, to its column index. For example "Size" lowers to
// "size", which is index 4. An unknown name is a usage error.
int sortColumn(const QString& name)
{
    // In the order of the browser's columns.
    static const QStringList names = {QStringLiteral("attachment"), QStringLiteral("read"),
                                      QStringLiteral("subject"),    QStringLiteral("to"),
                                      QStringLiteral("size"),       QStringLiteral("date")};
    const qsizetype column = names.indexOf(name.toLower());
    if (column < 0)
        throw UsageError(
            QStringLiteral("--sort takes subject, to, size, date, read or attachment, not '%1'").arg(name));
    return int(column);
}

// Refuses text that does not parse and entries that name a folder, so every action given an ENTRY
// receives a message entry.
EntryId entryArgument(const QString& text)
{
    const auto id = EntryId::fromText(text);
    if (!id || id->isFolder())
        throw UsageError(QStringLiteral("'%1' is not a message entry printed by 'mailbox list'").arg(text));
    return *id;
}

// Prints the folder tree depth-first, indenting each level two more spaces: a top folder at depth
// 0 has no indent and its child has two spaces.
void printTree(QTextStream& out, const QList<MapiSession::FolderNode>& nodes, int depth)
{
    for (const MapiSession::FolderNode& node : nodes) {
        out << QString(depth * 2, u' ') << node.displayName << '\n';
        printTree(out, node.children, depth + 1);
    }
}

int listFolder(MapiSession& session, const QCommandLineParser& parser, const QString& folder,
               CliContext& context)
{
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    FolderMessageList list;
    // The folder argument is a slash path and SkipEmptyParts drops empty pieces, so "Inbox//Sub/"
    // and "Inbox/Sub" name the same folder.
    list.load(session, session.folderId(folder.split(u'/', Qt::SkipEmptyParts)));
    // Messages that could not be read get one warning each and are left out of the table instead
    // of failing the listing.
    for (const QString& line : list.unreadable())
        context.err << "warning: " << line << " It is not listed.\n";
    // Sorting happens only on request; --reverse without --sort is a usage error rather than being
    // ignored.
    if (parser.isSet(sortOption))
        list.sortBy(sortColumn(parser.value(sortOption)), parser.isSet(reverseOption));
    else if (parser.isSet(reverseOption))
        throw UsageError(QStringLiteral("--reverse needs --sort"));
    QList<QStringList> rows;
    for (const FolderMessage& record : list.records()) {
        // An entry id that does not decode gives an empty entry cell, and the row is still listed.
        const auto id = EntryId::fromBytes(record.entryId);
        rows << QStringList{id ? id->toText() : QString(),
                            record.hasAttachment ? QStringLiteral("yes") : QStringLiteral("no"),
                            record.isRead() ? QStringLiteral("read") : QStringLiteral("unread"),
                            record.subject,
                            record.to,
                            FolderMessageList::sizeText(record.size),
                            FolderMessageList::dateText(record.deliveryTime)};
    }
    OutputFormat::print(context.out, format,
                        {QStringLiteral("entry"), QStringLiteral("attachment"), QStringLiteral("read"),
                         QStringLiteral("subject"), QStringLiteral("to"), QStringLiteral("size"),
                         QStringLiteral("date")},
                        rows);
    // The count and total-size lines are added only in text, so the machine formats carry the
    // table alone.
    if (format == OutputFormat::Kind::Text)
        context.out << '\n' << list.countText() << '\n' << list.totalSizeText() << '\n';
    return exitcode::ok;
}

int showMessage(MapiSession& session, const EntryId& entry, CliContext& context)
{
    // Opening the view also tries to mark the message read. If that fails, a warning is printed
    // and the message is still shown.
    const MessageView view(session, entry);
    if (view.markReadFailure())
        context.err << "warning: the message could not be marked read: " << view.markReadFailure()->text()
                    << '\n';
    QTextStream& out = context.out;
    out << "Message Class: " << view.messageClass() << '\n'
        << "Subject: " << view.subject() << '\n'
        << "Sender: " << view.sender() << '\n'
        << "To: " << view.to() << '\n'
        << "Cc: " << view.cc() << '\n'
        << "Date: " << view.date() << '\n'
        << "Attachments: " << view.attachmentsLabel() << '\n'
        << '\n'
        << view.body() << '\n';
    if (!view.attachments().isEmpty()) {
        out << "\nAttachments name:\n";
        for (const MessageView::Attachment& attachment : view.attachments())
            out << attachment.number << ": " << attachment.line << '\n';
    }
    return exitcode::ok;
}

int findMessage(MapiSession& session, const QCommandLineParser& parser, CliContext& context)
{
    // --message-id is required. A value that has nothing left once reduced by bare() is refused
    // before any search, while the search itself is given the text as typed.
    const QString messageId = OptionValues::required(parser, messageIdOption);
    if (MessageIdSearch::bare(messageId).isEmpty())
        throw UsageError(QStringLiteral("--message-id needs a Message-ID, e.g. <1a2b3c@example.com>"));
    const auto found = MessageIdSearch(session).find(messageId);
    // Finding nothing is an error, not an empty table. The message names the profile so that a
    // search in the wrong profile is easy to recognise.
    if (!found)
        throw QuorvelError(QStringLiteral("No message with the Message-ID %1 is in the mailbox of the mail "
                                          "profile \"%2\" (Sent Items, the Outbox and the other folders "
                                          "were searched).")
                               .arg(messageId.trimmed(), session.profile().name));
    OutputFormat::print(
        context.out, OutputFormat::parse(parser.value(OutputFormat::option())),
        {QStringLiteral("entry"), QStringLiteral("folder"), QStringLiteral("subject"), QStringLiteral("to"),
         QStringLiteral("date")},
        {{found->entry.toText(), found->entry.folder.join(u'/'), found->subject, found->to, found->date}});
    return exitcode::ok;
}

// The sender must be the profile's own. The subject comes from the loaded file and the body from
// its PR_BODY_W property. The save addresses only the given address, with the two empty arguments
// passed as they are.
int forward(MapiSession& session, const QString& file, const QString& address, CliContext& context)
{
    OutboxMessage message(session);
    message.requireProfileSender();
    const QString subject = message.loadFrom(OutlookMsgFile::read(file));
    std::optional<MapiError> resolveFailure;
    const auto outcome = message.save(subject, address, {}, {},
                                      message.message().properties.string(PR_BODY_W), &resolveFailure);
    // A missing subject or recipient stops before submission, using the texts OutboxMessage
    // provides. A failed address resolution also stops, and the saved message is left in the
    // Outbox.
    if (outcome == OutboxMessage::SaveOutcome::MissingSubject)
        throw QuorvelError(OutboxMessage::subjectMissingText());
    if (outcome == OutboxMessage::SaveOutcome::MissingRecipient)
        throw QuorvelError(OutboxMessage::recipientMissingText());
    if (resolveFailure)
        throw QuorvelError(resolveFailure->text() + QStringLiteral(" The message stays in the Outbox."));
    ProfileSubmission submission(session.profile(), session.password());
    // A returned error concerns filing the copy in Sent Items. The message is reported as sent, so
    // the exit status stays ok and the filing problem is only a warning.
    if (const std::optional<MapiError> filing = message.submit(submission)) {
        context.out << "Sent to " << address << ".\n";
        context.err << "warning: the copy could not be filed in Sent Items: " << filing->text() << '\n';
        return exitcode::ok;
    }
    context.out << "Sent to " << address << "; the copy is in Sent Items.\n";
    return exitcode::ok;
}

// A refusal as one line: the hand-off keeps the lines of the error box it would show.
QString oneLine(const QString& text)
{
    // Blank lines are dropped and the rest trimmed before joining with spaces, so "Refused.\n\n
    // Try later \n" becomes "Refused. Try later".
    QStringList lines;
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(u' ');
}

int listOutbox(MapiSession& session, const QCommandLineParser& parser, CliContext& context)
{
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    QList<QStringList> rows;
    const QList<OutboxQueue::Entry> entries = OutboxQueue(session).entries();
    for (const OutboxQueue::Entry& entry : entries) {
        // Entries without a run tag get an empty tag, so their employee, period, cycle and kind
        // cells stay empty.
        const transport::MailMessage::RunTag tag = entry.note.tag.value_or(transport::MailMessage::RunTag{});
        rows << QStringList{entry.id.toText(),
                            tag.employee,
                            tag.period,
                            tag.cycle,
                            tag.kind,
                            OutboxQueue::stateName(entry.state),
                            entry.to,
                            entry.subject,
                            FolderMessageList::dateText(entry.arrival.toLocalTime()),
                            oneLine(entry.note.refusal)};
    }
    OutputFormat::print(context.out, format,
                        {QStringLiteral("entry"), QStringLiteral("employee"), QStringLiteral("period"),
                         QStringLiteral("cycle"), QStringLiteral("kind"), QStringLiteral("state"),
                         QStringLiteral("to"), QStringLiteral("subject"), QStringLiteral("date"),
                         QStringLiteral("refusal")},
                        rows);
    // Only a count of exactly one reads "message"; zero and larger counts read "messages".
    if (format == OutputFormat::Kind::Text)
        context.out << '\n'
                    << entries.size() << (entries.size() == 1 ? " message" : " messages")
                    << " in the Outbox\n";
    return exitcode::ok;
}

} // namespace

void MailboxCommand::configure(QCommandLineParser& parser) const
{
    parser.addOption(profileOption);
    parser.addOption(sortOption);
    parser.addOption(reverseOption);
    parser.addOption(OutputFormat::option());
    parser.addOption(outOption);
    parser.addOption(toOption);
    parser.addOption(messageIdOption);
    parser.addPositionalArgument(QStringLiteral("action"), kUsage);
}

int MailboxCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("mailbox needs an action: ") + kUsage);
    const QString action = arguments.first();
    // count is the number of arguments after the action, so needArguments(1, ...) requires exactly
    // two positional arguments in all.
    const auto needArguments = [&](qsizetype count, const QString& names) {
        if (arguments.size() != count + 1)
            throw UsageError(QStringLiteral("mailbox %1 takes %2").arg(action, names));
    };
    // The action is checked before logging on, so a misspelt action fails without opening the
    // profile.
    static const QStringList actions = {
        QStringLiteral("folders"),         QStringLiteral("list"),         QStringLiteral("show"),
        QStringLiteral("save-attachment"), QStringLiteral("save-message"), QStringLiteral("toggle-read"),
        QStringLiteral("delete"),          QStringLiteral("forward"),      QStringLiteral("outbox"),
        QStringLiteral("discard"),         QStringLiteral("find")};
    if (!actions.contains(action))
        throw UsageError(QStringLiteral("unknown mailbox action '%1'; use one of: %2").arg(action, kUsage));

    TerminalOperator terminal(context.out, context.err);
    const QString profile =
        parser.isSet(profileOption) ? parser.value(profileOption) : MailProfiles::kDefaultProfile;
    // --profile picks the profile, and without it the default profile name is used. The terminal
    // operator is passed in for any prompts during logon.
    const auto session = MapiSession::logon(MailProfiles(), profile, terminal, MapiSession::realStores());

    if (action == QLatin1String("folders")) {
        needArguments(0, QStringLiteral("no arguments"));
        // Errors met while reading the tree are passed to this callback, which prints each as a
        // warning.
        printTree(context.out, session->folderTree([&context](const MapiError& error) {
            context.err << "warning: " << error.text() << '\n';
        }),
                  0);
        return exitcode::ok;
    }
    if (action == QLatin1String("list")) {
        needArguments(1, QStringLiteral("FOLDER"));
        return listFolder(*session, parser, arguments.at(1), context);
    }
    if (action == QLatin1String("show")) {
        needArguments(1, QStringLiteral("ENTRY"));
        return showMessage(*session, entryArgument(arguments.at(1)), context);
    }
    if (action == QLatin1String("save-attachment")) {
        needArguments(2, QStringLiteral("ENTRY NUMBER"));
        bool numeric = false;
        // Only checks that the text is a whole number; MessageView decides whether an attachment
        // with that number exists.
        const int number = arguments.at(2).toInt(&numeric);
        if (!numeric)
            throw UsageError(QStringLiteral("'%1' is not an attachment number").arg(arguments.at(2)));
        const QString out = OptionValues::outputFile(parser, outOption);
        const MessageView view(session->openMessage(entryArgument(arguments.at(1))));
        view.saveAttachment(number, out);
        return exitcode::ok;
    }
    if (action == QLatin1String("save-message")) {
        needArguments(1, QStringLiteral("ENTRY"));
        const QString out = OptionValues::outputFile(parser, outOption);
        const MessageView view(session->openMessage(entryArgument(arguments.at(1))));
        view.saveMessage(out);
        return exitcode::ok;
    }
    if (action == QLatin1String("toggle-read")) {
        needArguments(1, QStringLiteral("ENTRY"));
        const EntryId entry = entryArgument(arguments.at(1));
        // Reads the current flag and writes its opposite, then prints the new state: an unread
        // message becomes read and "read" is printed.
        const bool read = !session->isRead(entry);
        session->setReadFlag(entry, read);
        context.out << (read ? "read" : "unread") << '\n';
        return exitcode::ok;
    }
    if (action == QLatin1String("delete")) {
        needArguments(1, QStringLiteral("ENTRY"));
        session->deleteMessage(entryArgument(arguments.at(1)));
        return exitcode::ok;
    }
    if (action == QLatin1String("outbox")) {
        needArguments(0, QStringLiteral("no arguments"));
        return listOutbox(*session, parser, context);
    }
    if (action == QLatin1String("find")) {
        needArguments(0, QStringLiteral("--message-id ID"));
        return findMessage(*session, parser, context);
    }
    if (action == QLatin1String("discard")) {
        needArguments(1, QStringLiteral("ENTRY"));
        OutboxQueue(*session).discard(entryArgument(arguments.at(1)));
        return exitcode::ok;
    }
    // The action check above leaves forward as the only name reaching this point. It takes the
    // .msg path as its argument and requires --to.
    needArguments(1, QStringLiteral("FILE.msg"));
    return forward(*session, arguments.at(1), OptionValues::required(parser, toOption), context);
}

} // namespace quorvel::cli
