/*
 * Runs the tool's mailbox command against a Maildir profile that MailboxSite builds afresh in each
 * test: it logs on, stores three Inbox messages and sets the profiles variable for its own
 * lifetime. Tests mostly read the tsv output, split rows on tabs, pick columns with column(), and
 * hand the first column back to later show, save, toggle-read, delete and discard runs.
 * ReadOnlyMaildir takes write permission away for one test and, when run as root, switches to
 * another effective user; its destructor gives both back. Exit statuses follow one pattern: 0 when
 * done, 1 for a failure at run time, 2 for arguments the command rejects.
 */
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "SmtpTestServer.h"
#include "TestFiles.h"
#include "cli/ToolRun.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/outbox/OutboxNote.h"
#include "transport/mapi/session/FolderMessageList.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

namespace {

// A Maildir profile with three Inbox messages; the tool finds it through QUORVEL_PROFILES.
class MailboxSite {
public:
    // m_fixture is declared before m_profiles, so it is built first and profilesPath already
    // exists here; the environment setting lasts exactly as long as the site.
    MailboxSite() : m_profiles(MailProfiles::kFileVariable, m_fixture.profilesPath())
    {
        ScriptedOperator op;
        // Logs on to the same default profile the tool uses, so the messages land where the tool's
        // later runs read them.
        auto session = MapiSession::logon(m_fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          MapiSession::realStores());
        // Three messages a minute apart: beta with a 4000-byte body, Alpha with a 2000-byte
        // attachment, gamma with no body given; the boolean matches the read state the list later
        // shows (beta read, Alpha unread, gamma read).
        const QDateTime day(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        session->store().appendMessage(
            {MapiSession::kInbox},
            MailStoreFixture::message(QStringLiteral("beta"), day, QByteArray(4000, 'b')), true);
        session->store().appendMessage({MapiSession::kInbox},
                                       MailStoreFixture::message(QStringLiteral("Alpha"), day.addSecs(60),
                                                                 "Dear A", QStringLiteral("slip.pdf"),
                                                                 QByteArray(2000, 'p')),
                                       false);
        session->store().appendMessage({MapiSession::kInbox},
                                       MailStoreFixture::message(QStringLiteral("gamma"), day.addSecs(120)),
                                       true);
    }

    MailStoreFixture& fixture() { return m_fixture; }

    // The rows of "mailbox list FOLDER --format tsv" without the heading, as columns.
    QList<QStringList> list(const QStringList& extra = {})
    {
        // A failed run only warns: callers then get no rows and fail on their own comparisons,
        // with the tool's error shown in the log.
        const ToolRun run = runTool(QStringList{"mailbox", "list", "Inbox", "--format", "tsv"} + extra);
        if (run.status != 0)
            qWarning("%s", qPrintable(run.err));
        QList<QStringList> rows;
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Starts at 1 to skip the heading line; empty lines were already dropped by the split.
        for (qsizetype i = 1; i < lines.size(); ++i)
            rows << lines.at(i).split(u'\t');
        return rows;
    }

private:
    MailStoreFixture m_fixture;
    ScopedEnvironment m_profiles;
};

// Makes the fixture's Maildir read-only for this process: every file and folder loses its write bits,
// and a test run as root (which may write anything) acts as another user that owns the files.
class ReadOnlyMaildir {
public:
    // m_base is the folder holding the Maildir; every path under it, base included, is visited.
    // Under root each is given to kOtherUser, but only paths whose name begins with the Maildir
    // path lose write bits: the 07555 mask clears 0222 and keeps read, execute and the special
    // bits.
    explicit ReadOnlyMaildir(const MailStoreFixture& fixture)
        : m_base(QFileInfo(fixture.mailDir()).absolutePath()), m_mail(fixture.mailDir())
    {
        forEach(m_base, [this](const QByteArray& path, const struct stat& info) {
            if (m_asRoot)
                QVERIFY(::chown(path.constData(), kOtherUser, kOtherUser) == 0);
            if (path.startsWith(QFile::encodeName(m_mail)))
                QVERIFY(::chmod(path.constData(), info.st_mode & 07555) == 0);
        });
        // seteuid comes after the chown and chmod calls, since those need root rights on files
        // root still owns.
        if (m_asRoot)
            QVERIFY(::seteuid(kOtherUser) == 0);
    }
    // Undoes the constructor in reverse: root rights come back first so that chown to 0 and chmod
    // work again, then the owner write bit 0200 is added to every path under the base, whatever
    // its mode was before.
    ~ReadOnlyMaildir()
    {
        if (m_asRoot)
            QVERIFY(::seteuid(0) == 0);
        forEach(m_base, [this](const QByteArray& path, const struct stat& info) {
            ::chmod(path.constData(), info.st_mode | 0200);
            if (m_asRoot)
                ::chown(path.constData(), 0, 0);
        });
    }

private:
    // Owner and group given to the files when the test runs as root; with the write bits gone, the
    // process acting as this user cannot change the Maildir.
    static constexpr uid_t kOtherUser = 65534;

    // The whole list is built before any visit, so the walk sees the tree as it was before any
    // change; lstat reports a symbolic link as itself rather than its target, and a path lstat
    // cannot read is skipped.
    template <typename Visit> static void forEach(const QString& base, Visit visit)
    {
        QStringList paths{base};
        QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : std::as_const(paths)) {
            struct stat info {};
            const QByteArray name = QFile::encodeName(path);
            if (::lstat(name.constData(), &info) == 0)
                visit(name, info);
        }
    }

    QString m_base;
    QString m_mail;
    // Decided once at construction; the destructor relies on the same value to undo exactly what
    // the constructor did.
    bool m_asRoot = ::geteuid() == 0;
};

// QStringList::value returns an empty string for an index past the row's end, so a short row shows
// up as an empty entry in the comparison instead of crashing.
QStringList column(const QList<QStringList>& rows, int index)
{
    QStringList values;
    for (const QStringList& row : rows)
        values << row.value(index);
    return values;
}

} // namespace

class TestMailboxCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no --sort the list comes in date order, beta, Alpha, gamma; sorting by subject puts
    // Alpha before beta, so letter case is ignored there.
    void foldersAndSortedList()
    {
        MailboxSite site;
        const ToolRun folders = runTool({"mailbox", "folders"});
        QCOMPARE(folders.status, 0);
        QVERIFY2(folders.out.startsWith(QStringLiteral("Inbox\n")), qPrintable(folders.out));
        QVERIFY(folders.out.contains(QStringLiteral("Sent Items\n")));

        QCOMPARE(column(site.list(), 3), (QStringList{"beta", "Alpha", "gamma"}));
        QCOMPARE(column(site.list({"--sort", "subject"}), 3), (QStringList{"Alpha", "beta", "gamma"}));
        QCOMPARE(column(site.list({"--sort", "subject", "--reverse"}), 3),
                 (QStringList{"gamma", "beta", "Alpha"}));
        // gamma is smallest with no body and beta largest with its 4000 bytes; column 2 is the
        // read state and column 1 whether the message has an attachment, yes only for Alpha.
        const QList<QStringList> bySize = site.list({"--sort", "size"});
        QCOMPARE(column(bySize, 3), (QStringList{"gamma", "Alpha", "beta"}));
        QCOMPARE(column(bySize, 2), (QStringList{"read", "unread", "read"}));
        QCOMPARE(column(bySize, 1), (QStringList{"no", "yes", "no"}));

        const ToolRun text = runTool({"mailbox", "list", "Inbox"});
        QCOMPARE(text.status, 0);
        // The expected tail takes its number from the output itself, the second-to-last
        // space-separated field, so this checks the shape of the last two lines, not the size
        // value.
        QVERIFY2(
            text.out.endsWith(
                QStringLiteral("\n3 Messages\nTotal used size: %1 K\n").arg(text.out.section(u' ', -2, -2))),
            qPrintable(text.out));
        QVERIFY(text.out.contains(QStringLiteral("\n3 Messages\nTotal used size: ")));
    }

    void showSaveToggleDelete()
    {
        MailboxSite site;
        // Alpha sorts first by subject; column 0 of its row is the entry that the later commands
        // take.
        const QString alpha = site.list({"--sort", "subject"}).at(0).at(0);
        const ToolRun shown = runTool({"mailbox", "show", alpha});
        QCOMPARE(shown.status, 0);
        QVERIFY(shown.out.contains(QStringLiteral("Subject: Alpha\n")));
        QVERIFY(shown.out.contains(QStringLiteral("Attachments: 1\n")));
        QVERIFY(shown.out.contains(QStringLiteral("Dear A")));
        // The 2000-byte attachment is listed at index 0, which save-attachment takes below.
        QVERIFY(shown.out.contains(QStringLiteral("0: slip.pdf -> 1 K")));
        // Opening an unread message with show marks it read, as the next listing shows.
        QCOMPARE(site.list({"--sort", "subject"}).at(0).at(2), QStringLiteral("read")); // shown = read

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
        QCOMPARE(runTool({"mailbox", "save-attachment", alpha, "0", "--out", pdf}).status, 0);
        QCOMPARE(readBytes(pdf), QByteArray(2000, 'p'));
        const QString msg = dir.filePath(QStringLiteral("alpha.msg"));
        QCOMPARE(runTool({"mailbox", "save-message", alpha, "--out", msg}).status, 0);
        QCOMPARE(OutlookMsgFile::read(msg).properties.string(PR_SUBJECT_W), QStringLiteral("Alpha"));

        // toggle-read prints the new state; Alpha was read after show, so it flips to unread.
        const ToolRun toggled = runTool({"mailbox", "toggle-read", alpha});
        QCOMPARE(toggled.out, QStringLiteral("unread\n"));
        QCOMPARE(runTool({"mailbox", "delete", alpha}).status, 0);
        QCOMPARE(column(site.list(), 3), (QStringList{"beta", "gamma"}));

        // After delete the same entry fails at run time, status 1, and the message names the
        // folder it was looked for in.
        const ToolRun gone = runTool({"mailbox", "show", alpha});
        QCOMPARE(gone.status, 1);
        QVERIFY2(gone.err.contains(QStringLiteral("no longer in the folder Inbox")), qPrintable(gone.err));
    }

    void forwardASavedMessage()
    {
        // A STARTTLS test server takes the submission; the profile is pointed at its host and
        // port, trusts its certificate file, and is saved before the tool runs so the tool reads
        // it.
        SmtpTestServer::Options options;
        options.mode = QStringLiteral("starttls");
        SmtpTestServer server(options);
        MailboxSite site;
        MailProfile profile = site.fixture().profiles().get(MailProfiles::kDefaultProfile);
        profile.submit = QStringLiteral("smtp://%1:%2").arg(server.host()).arg(server.port());
        profile.caFile = server.certificateFile();
        site.fixture().saveProfile(profile);
        QTemporaryDir dir;
        const QString msg = dir.filePath(QStringLiteral("alpha.msg"));
        const QString alpha = site.list({"--sort", "subject"}).at(0).at(0);
        QCOMPARE(runTool({"mailbox", "save-message", alpha, "--out", msg}).status, 0);

        // The forward uses the saved .msg file, not the Inbox entry; Fw: is put in front of the
        // subject with no space, the one attachment is kept, and a copy is filed in Sent Items.
        const ToolRun forwarded = runTool({"mailbox", "forward", msg, "--to", "auditor@demo.example"});
        QCOMPARE(forwarded.status, 0);
        QVERIFY(server.waitForMessages(1));
        const QJsonObject sent = server.messages().at(0);
        QCOMPARE(sent.value(QStringLiteral("subject")).toString(), QStringLiteral("Fw:Alpha"));
        QCOMPARE(sent.value(QStringLiteral("to")).toString(), QStringLiteral("auditor@demo.example"));
        QCOMPARE(sent.value(QStringLiteral("attachments")).toArray().size(), 1);
        const ToolRun listed = runTool({"mailbox", "list", "Sent Items", "--format", "tsv"});
        QVERIFY(listed.out.contains(QStringLiteral("Fw:Alpha")));
    }

    // What a run left in the Outbox, with whom it was for and why it did not go; one is discarded.
    void outboxListsAndDiscards()
    {
        MailboxSite site;
        const QDateTime day(QDate(2026, 12, 2), QTime(9, 0), Qt::UTC);
        {
            // The session lives only in this block, so it is gone before the tool opens the store.
            auto session = site.fixture().logOn();
            const OutboxNote refused{
                transport::MailMessage::RunTag{QStringLiteral("DEMO"), QStringLiteral("A-0002"),
                                               QStringLiteral("202612"), QStringLiteral("1"),
                                               QStringLiteral("payslip")},
                QStringLiteral("Component: Mail submission\r\n550 5.1.1 Mailbox unavailable\r\n\r\n"
                               "MAPI_E_NETWORK_ERROR")};
            // The note's header lines go in front of the first message, carrying its run tag and
            // the reason it was refused; the Draft gets none.
            session->store().appendMessage(
                {MapiSession::kOutbox},
                refused.headerLines() + MailStoreFixture::message(QStringLiteral("Payslip A-0002"), day),
                false);
            session->store().appendMessage(
                {MapiSession::kOutbox}, MailStoreFixture::message(QStringLiteral("Draft"), day.addSecs(60)),
                false);
        }
        // Runs the tool again on each call and drops the heading line, so it reflects the Outbox
        // after a discard.
        const auto outbox = [] {
            const ToolRun run = runTool({"mailbox", "outbox", "--format", "tsv"});
            QList<QStringList> rows;
            for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
                rows << line.split(u'\t');
            return rows;
        };
        const QList<QStringList> rows = outbox();
        QCOMPARE(rows.size(), 2);
        // Columns 1 to 4 hold the tag's last four values, 5 the state, 6 the recipient and 7 the
        // subject; refused comes from the note, while a message with no note reads as unsent with
        // empty tag columns.
        QCOMPARE(rows.at(0).mid(1, 7), (QStringList{"A-0002", "202612", "1", "payslip", "refused",
                                                    "clerk@demo.example", "Payslip A-0002"}));
        // The CRLF line ends in the reason become single spaces and the blank line between its
        // parts adds none, keeping each message on one tsv row.
        QCOMPARE(
            rows.at(0).at(9),
            QStringLiteral("Component: Mail submission 550 5.1.1 Mailbox unavailable MAPI_E_NETWORK_ERROR"));
        QCOMPARE(rows.at(1).mid(1, 7),
                 (QStringList{"", "", "", "", "unsent", "clerk@demo.example", "Draft"}));
        QCOMPARE(rows.at(1).at(9), QString());

        // Column 0 is the entry discard takes; after it only Draft is left, and the text form
        // counts one message in the singular.
        QCOMPARE(runTool({"mailbox", "discard", rows.at(0).at(0)}).status, 0);
        QCOMPARE(column(outbox(), 7), QStringList{"Draft"});
        const ToolRun text = runTool({"mailbox", "outbox"});
        QVERIFY2(text.out.endsWith(QStringLiteral("\n1 message in the Outbox\n")), qPrintable(text.out));

        // Only the Outbox is kept here: a message of another folder stays.
        const ToolRun elsewhere = runTool({"mailbox", "discard", site.list().at(0).at(0)});
        // A message outside the Outbox is refused with status 1 and left in place, as the Inbox
        // still lists three; discard with no entry is a usage error, 2.
        QCOMPARE(elsewhere.status, 1);
        QVERIFY2(elsewhere.err.contains(QStringLiteral("in the folder Inbox, not in the Outbox")),
                 qPrintable(elsewhere.err));
        QCOMPARE(site.list().size(), 3);
        QCOMPARE(runTool({"mailbox", "discard"}).status, 2);
    }

    // Payslips share one subject: the To column and the viewer's To, Cc and Date lines tell them apart.
    void toColumnAndRecipientLines()
    {
        MailboxSite site;
        {
            auto session = site.fixture().logOn();
            const QDateTime day(QDate(2026, 12, 3), QTime(9, 0), Qt::UTC);
            // A fourth Inbox message whose To has a display name; the other three go to the
            // fixture's default recipient.
            session->store().appendMessage(
                {MapiSession::kInbox},
                MailStoreFixture::messageTo(QStringLiteral("Abu Bakar <abu@demo.example>"),
                                            QStringLiteral("delta"), day),
                true);
        }
        const QList<QStringList> byTo = site.list({"--sort", "to"});
        // The To column shows the display name alone when there is one, else the bare address; the
        // name sorts first, and --reverse moves delta to the end.
        QCOMPARE(column(byTo, 4), (QStringList{"Abu Bakar", "clerk@demo.example", "clerk@demo.example",
                                               "clerk@demo.example"}));
        QCOMPARE(column(byTo, 3).first(), QStringLiteral("delta"));
        QCOMPARE(column(site.list({"--sort", "to", "--reverse"}), 3).last(), QStringLiteral("delta"));

        const ToolRun shown = runTool({"mailbox", "show", byTo.at(0).at(0)});
        QCOMPARE(shown.status, 0);
        // An absent Cc still gets its own empty line, so To, Cc and Date keep their order in the
        // viewer.
        QVERIFY2(shown.out.contains(QStringLiteral("\nTo: Abu Bakar <abu@demo.example>\nCc: \nDate: ")),
                 qPrintable(shown.out));
        // The expected Date line is built with dateText from local time, so the check holds in
        // whatever time zone the test runs.
        QVERIFY2(shown.out.contains(QStringLiteral("\nDate: ") +
                                    FolderMessageList::dateText(
                                        QDateTime(QDate(2026, 12, 3), QTime(9, 0), Qt::UTC).toLocalTime()) +
                                    u'\n'),
                 qPrintable(shown.out));
    }

    // The journal's Message-ID finds the copy a sent message left, wherever it is filed.
    void findByMessageId()
    {
        MailboxSite site;
        {
            auto session = site.fixture().logOn();
            QByteArray sent = MailStoreFixture::messageTo(QStringLiteral("tan@demo.example"),
                                                          QStringLiteral("Payslip 202612"),
                                                          QDateTime::currentDateTimeUtc());
            // Prepending the header gives the raw message the ID that find searches for; the copy
            // is filed in Sent Items, not the Inbox.
            sent.prepend("Message-ID: <4f2a1.payslip@demo.example>\r\n");
            session->store().appendMessage({MapiSession::kSentItems}, sent, true);
        }
        // Both the bracketed and the bare form of the ID find it; the tsv holds a heading and one
        // row, whose column 0 opens the message with show.
        for (const char* id : {"<4f2a1.payslip@demo.example>", "4f2a1.payslip@demo.example"}) {
            const ToolRun found = runTool({"mailbox", "find", "--message-id", id, "--format", "tsv"});
            QCOMPARE(found.status, 0);
            const QStringList lines = found.out.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            const QStringList row = lines.at(1).split(u'\t');
            QCOMPARE(row.mid(1, 3), (QStringList{"Sent Items", "Payslip 202612", "tan@demo.example"}));
            const ToolRun opened = runTool({"mailbox", "show", row.at(0)});
            QVERIFY(opened.out.contains(QStringLiteral("Subject: Payslip 202612\n")));
        }
        const ToolRun missing = runTool({"mailbox", "find", "--message-id", "<gone@demo.example>"});
        // An ID nowhere in the store fails with status 1 and names the profile searched; find with
        // no --message-id is a usage error.
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("No message with the Message-ID <gone@demo.example>")) &&
                     missing.err.contains(QStringLiteral("\"Default\"")),
                 qPrintable(missing.err));
        QCOMPARE(runTool({"mailbox", "find"}).status, 2);
    }

    // One empty file does not make the folder unlistable; it is named once, on standard error.
    void aDamagedFileIsNamedAndTheRestListed()
    {
        MailboxSite site;
        // A zero-byte Inbox file with a Maildir info suffix; the warning names it by the part
        // before the colon.
        site.fixture().putFile({}, {}, QStringLiteral("1765.empty:2,S"));
        const ToolRun run = runTool({"mailbox", "list", "Inbox", "--format", "tsv"});
        QCOMPARE(run.status, 0);
        // The heading plus the three good messages make four lines; the damaged file adds no row.
        QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts).size(), 4);
        // Exactly one warning line, however the folder's messages are read during the run.
        QCOMPARE(run.err.count(QStringLiteral("warning: ")), 1);
        QVERIFY2(run.err.contains(
                     QStringLiteral("Inbox: the message \"1765.empty\" (0 bytes) is empty or damaged")),
                 qPrintable(run.err));
    }

    // A Maildir the user may only read: listing and opening work, marking says why it cannot.
    void aReadOnlyMaildirCanBeBrowsed()
    {
        MailboxSite site;
        // Alpha's entry is read while the Maildir is still writable; readOnly gives the
        // permissions back when the test ends.
        const QString alpha = site.list({"--sort", "subject"}).at(0).at(0);
        const ReadOnlyMaildir readOnly(site.fixture());
        const ToolRun listed = runTool({"mailbox", "list", "Inbox", "--format", "tsv"});
        QVERIFY2(listed.status == 0, qPrintable(listed.err));
        QCOMPARE(listed.out.split(u'\n', Qt::SkipEmptyParts).size(), 4);
        const ToolRun shown = runTool({"mailbox", "show", alpha});
        QVERIFY2(shown.status == 0, qPrintable(shown.err));
        QVERIFY(shown.out.contains(QStringLiteral("Subject: Alpha\n")));
        // show still succeeds but reports that the read mark could not be stored; toggle-read,
        // whose whole job is that change, fails with status 1 and Permission denied.
        QVERIFY2(shown.err.contains(QStringLiteral("could not be marked read")), qPrintable(shown.err));
        const ToolRun marked = runTool({"mailbox", "toggle-read", alpha});
        QCOMPARE(marked.status, 1);
        QVERIFY2(marked.err.contains(QStringLiteral("Permission denied")), qPrintable(marked.err));
    }

    // New Message and forward send from the profile's SENDER; without it nothing is saved or sent.
    void forwardNeedsTheProfilesSender()
    {
        MailboxSite site;
        QTemporaryDir dir;
        const QString msg = dir.filePath(QStringLiteral("alpha.msg"));
        QCOMPARE(runTool({"mailbox", "save-message", site.list().at(0).at(0), "--out", msg}).status, 0);
        MailProfile profile = site.fixture().profiles().get(MailProfiles::kDefaultProfile);
        // Clearing the sender while pointing submission at a local port shows which check comes
        // first: the error names SENDER and the profile, and never the server's address.
        profile.sender.clear();
        profile.submit = QStringLiteral("smtp://127.0.0.1:9");
        site.fixture().saveProfile(profile);
        const ToolRun refused = runTool({"mailbox", "forward", msg, "--to", "auditor@demo.example"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("SENDER")) &&
                     refused.err.contains(QStringLiteral("\"Default\"")) &&
                     !refused.err.contains(QStringLiteral("127.0.0.1")),
                 qPrintable(refused.err));
        // Nothing was left in the Outbox either; zero takes the plural "messages".
        const ToolRun outbox = runTool({"mailbox", "outbox"});
        QVERIFY2(outbox.out.endsWith(QStringLiteral("\n0 messages in the Outbox\n")), qPrintable(outbox.out));
    }

    // The manual's profiles.ini works when copied as it stands; a comment after a value is refused.
    void theManualsProfileExampleWorks()
    {
        // Reads the manual from the source tree; the lines of the indented [Default] example are
        // taken up to the first line without the four-space indent, and written out with the
        // indent removed.
        QFile readme(QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/../../README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString manual = QString::fromUtf8(readme.readAll());
        const qsizetype start = manual.indexOf(QStringLiteral("    [Default]\n"));
        QVERIFY(start >= 0);
        QStringList lines;
        for (const QString& line : manual.mid(start).split(u'\n')) {
            if (!line.startsWith(QStringLiteral("    ")))
                break;
            lines << line.mid(4);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profiles.ini"));
        writeBytes(path, lines.join(u'\n').toUtf8() + '\n');
        // Each key of the example must come through as written, and no password is set.
        const MailProfile profile = MailProfiles(path).get(MailProfiles::kDefaultProfile);
        QCOMPARE(profile.store, QStringLiteral("maildir:/home/payroll/Mail"));
        QCOMPARE(profile.submit, QStringLiteral("smtp://payroll@mail.example.com:587"));
        QCOMPARE(profile.sslMode, QStringLiteral("Use StartTLS"));
        QCOMPARE(profile.sender, QStringLiteral("payroll@example.com"));
        QCOMPARE(profile.caFile, QStringLiteral("/etc/quorvel/company-ca.pem"));
        QCOMPARE(profile.password, QString());

        const QString mail = dir.filePath(QStringLiteral("Mail"));
        // A second file puts a ; comment after the STORE value on the same line; the tool must
        // refuse it with status 1, naming the file, section and key, rather than take the comment
        // as part of the path.
        writeBytes(path, "[Default]\nSTORE=maildir:" + mail.toUtf8() + "   ; or imap://...\n");
        const ScopedEnvironment profiles(MailProfiles::kFileVariable, path);
        const ToolRun refused = runTool({"mailbox", "folders"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(path) && refused.err.contains(QStringLiteral("[Default]")) &&
                     refused.err.contains(QStringLiteral("key STORE")) &&
                     refused.err.contains(QStringLiteral("line of its own")),
                 qPrintable(refused.err));
        // Had the comment been kept, the Maildir path would end in it and could have been made on
        // disk; no such entry exists.
        QVERIFY(!QFileInfo::exists(mail + QStringLiteral("   ; or imap:"))); // nothing was made
    }

    void badInput()
    {
        MailboxSite site;
        // An unknown profile is a run-time failure, status 1, with the profile's name in the
        // message.
        const ToolRun noProfile = runTool({"mailbox", "--profile", "Nobody", "folders"});
        QCOMPARE(noProfile.status, 1);
        QVERIFY2(noProfile.err.contains(QStringLiteral("no mail profile \"Nobody\"")),
                 qPrintable(noProfile.err));
        // A malformed entry, an unknown sort key and an unknown subcommand are all usage errors,
        // status 2.
        QCOMPARE(runTool({"mailbox", "show", "not-an-entry"}).status, 2);
        QCOMPARE(runTool({"mailbox", "list", "Inbox", "--sort", "colour"}).status, 2);
        QCOMPARE(runTool({"mailbox", "frobnicate"}).status, 2);
        QTemporaryDir dir;
        const QString corrupt = dir.filePath(QStringLiteral("corrupt.msg"));
        writeBytes(corrupt, "not a message file");
        // A file that is not a valid .msg fails at run time, status 1, and the message names the
        // file.
        const ToolRun broken = runTool({"mailbox", "forward", corrupt, "--to", "a@demo.example"});
        QCOMPARE(broken.status, 1);
        QVERIFY2(broken.err.contains(corrupt), qPrintable(broken.err));
    }
};

// No GUI application object is needed; the .moc include provides the Q_OBJECT code for
// TestMailboxCommand.
QTEST_GUILESS_MAIN(TestMailboxCommand)
#include "tst_MailboxCommand.moc"
