/*
 * Exercises the outbox path on a fixture mail store. OutboxMessage splits recipient text, attaches
 * files and saves to the Outbox. Its submit call sends through a ProfileSubmission to a local SMTP
 * test server, moving an accepted message to Sent Items and leaving a refused or recipient-less
 * one in the Outbox with a SubmissionRefused error. OutboxNote must round-trip through header
 * lines, and ProfileSubmission::settingsFor must parse a profile's submit URL into SMTP settings.
 */
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "SmtpTestServer.h"
#include "TestFiles.h"
#include "transport/mapi/outbox/OutboxMessage.h"
#include "transport/mapi/outbox/OutboxNote.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/mapi/session/ProfileSubmission.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

namespace {

// Each subject gets " (read)" appended when the message is read, so one comparison checks both
// where a message is and its read state.
QStringList subjectsIn(MapiSession& session, const QString& folder)
{
    FolderMessageList list;
    list.load(session, session.folderId({folder}));
    QStringList subjects;
    for (const FolderMessage& message : list.records())
        subjects << message.subject + (message.isRead() ? QStringLiteral(" (read)") : QString());
    return subjects;
}

// The server asks for STARTTLS and this login; the addresses passed in are refused, which the
// refused case below relies on.
SmtpTestServer::Options submissionServer(const QStringList& refused = {})
{
    return SmtpTestServer::Options::starttlsWithLogin(QStringLiteral("clerk"), QStringLiteral("secret"),
                                                      refused);
}

// Points the default profile at the test server and trusts its certificate, with the password the
// server expects, so the TLS handshake and login both succeed.
MailProfile submittingProfile(const MailStoreFixture& fixture, const SmtpTestServer& server)
{
    MailProfile profile = fixture.profiles().get(MailProfiles::kDefaultProfile);
    profile.submit = QStringLiteral("smtp://clerk@%1:%2").arg(server.host()).arg(server.port());
    profile.caFile = server.certificateFile();
    profile.password = QStringLiteral("secret");
    return profile;
}

} // namespace

// Lets OutboxNote be used as a QTest data column.
Q_DECLARE_METATYPE(quorvel::transport::mapi::OutboxNote)

class TestOutboxMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Split keeps order, case repeats and empty names between semicolons, but trims blanks and
    // drops one trailing empty name; the list also folds case repeats into one entry and sorts the
    // result.
    void recipientLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("one") << " a@x.example " << QStringList{"a@x.example"} << QStringList{"a@x.example"};
        QTest::newRow("case repeats and a final ;")
            << "b@x.example; A@x.example;a@X.example;"
            << QStringList{"b@x.example", "A@x.example", "a@X.example"}
            << QStringList{"A@x.example", "b@x.example"};
        QTest::newRow("two ; in a row keep one empty name")
            << "a@x.example;;b@x.example" << QStringList{"a@x.example", "", "b@x.example"}
            << QStringList{"", "a@x.example", "b@x.example"};
        QTest::newRow("blanks only") << " \t " << QStringList{} << QStringList{};
    }
    void recipientLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, split);
        QFETCH(QStringList, list);
        QCOMPARE(OutboxMessage::splitRecipients(text), split);
        QCOMPARE(OutboxMessage::recipientList(text), list);
    }

    void missingSubjectOrRecipientSavesNothing()
    {
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        OutboxMessage message(*session);
        // A subject of only blanks counts as missing, just like a recipient field of only blanks
        // below.
        QCOMPARE(message.save(QStringLiteral("  \t"), QStringLiteral("a@x.example"), {}, {}, {}),
                 OutboxMessage::SaveOutcome::MissingSubject);
        QCOMPARE(message.save(QStringLiteral("Payslip"), QStringLiteral("  "), {}, {}, {}),
                 OutboxMessage::SaveOutcome::MissingRecipient);
        // Neither rejected save left anything in the Outbox.
        QCOMPARE(subjectsIn(*session, MapiSession::kOutbox), QStringList());
    }

    void attachmentLines()
    {
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.pdf"));
        const QString large = dir.filePath(QStringLiteral("large.pdf"));
        writeBytes(small, QByteArray(1023, 's'));
        writeBytes(large, QByteArray(2047, 'l'));
        OutboxMessage message(*session);
        // 1023 bytes, under 1 KB, is shown in bytes; 2047 bytes is shown as 1 KB, so the size is
        // rounded down.
        QCOMPARE(message.attachFile(small), QStringLiteral("small.pdf (1023 bytes);"));
        QCOMPARE(message.attachFile(large), QStringLiteral("large.pdf (1 KB);"));
        // A missing file gives nullopt and adds nothing, so the message keeps its two attachments.
        QCOMPARE(message.attachFile(dir.filePath(QStringLiteral("missing.pdf"))), std::nullopt);
        QCOMPARE(message.message().attachments.size(), 2);
        QCOMPARE(message.message().attachments.at(1).properties.string(PR_ATTACH_LONG_FILENAME_W),
                 QStringLiteral("large.pdf"));

        // A file that is there but cannot be read stops the hand-off with its name.
        const QString folder = dir.filePath(QStringLiteral("folder.pdf"));
        QVERIFY(QDir().mkpath(folder));
        // A directory exists yet cannot be read as a file, so here attachFile throws instead of
        // answering nullopt as for a missing file.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, message.attachFile(folder));
    }

    void submittedMessageMovesToSentItems()
    {
        SmtpTestServer server(submissionServer({QStringLiteral("refused@demo.example")}));
        MailStoreFixture fixture;
        fixture.saveProfile(submittingProfile(fixture, server));
        auto session = fixture.logOn();
        ProfileSubmission submission(session->profile(), session->password());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("A-0001.pdf"));
        writeBytes(pdf, "%PDF-1.4 payslip");

        OutboxMessage accepted(*session);
        accepted.attachFile(pdf);
        // The subject is saved trimmed, and the two recipients that differ only in case become
        // one, so the server sees a single address in To.
        QCOMPARE(accepted.save(QStringLiteral(" Payslip 202612 "),
                               QStringLiteral("A@demo.example;a@demo.example;"), {}, {},
                               QStringLiteral("Dear A")),
                 OutboxMessage::SaveOutcome::Saved);
        QCOMPARE(subjectsIn(*session, MapiSession::kOutbox), QStringList{QStringLiteral("Payslip 202612")});
        QVERIFY(!accepted.submit(submission)); // filed
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().at(0).value(QStringLiteral("to")).toString().count(u'@'), 1);
        // The sent copy is moved to Sent Items and marked read, and the message's entry id now
        // points there.
        QCOMPARE(subjectsIn(*session, MapiSession::kSentItems),
                 QStringList{QStringLiteral("Payslip 202612 (read)")});
        QCOMPARE(subjectsIn(*session, MapiSession::kOutbox), QStringList());
        QCOMPARE(accepted.entryId().folder, QStringList{MapiSession::kSentItems});

        OutboxMessage refused(*session);
        QCOMPARE(
            refused.save(QStringLiteral("Payslip B"), QStringLiteral("refused@demo.example"), {}, {}, {}),
            OutboxMessage::SaveOutcome::Saved);
        // The server refuses the only recipient, so submit must throw SubmissionRefused before the
        // QVERIFY can take its result.
        try {
            QVERIFY(!refused.submit(submission));
            QFAIL("the refused message must not count as sent");
        } catch (const SubmissionRefused& error) {
            QVERIFY(!error.relayFailure());
            QVERIFY2(error.text().contains(QStringLiteral("550")), qPrintable(error.text()));
            // The server's own refusal, not a network fault.
            QCOMPARE(error.code(), MAPI_E_CALL_FAILED);
        }
        // A refused message stays in the Outbox, unread.
        QCOMPARE(subjectsIn(*session, MapiSession::kOutbox), QStringList{QStringLiteral("Payslip B")});

        // A name that is no address leaves the message without recipients: it is saved, and not sent.
        OutboxMessage unresolved(*session);
        std::optional<MapiError> resolveFailure;
        // The failure to resolve comes back through the optional out-parameter rather than as a
        // SaveOutcome.
        unresolved.save(QStringLiteral("Payslip C"), QStringLiteral("not an address"), {}, {}, {},
                        &resolveFailure);
        QVERIFY(resolveFailure);
        try {
            QVERIFY(!unresolved.submit(submission));
            QFAIL("a message without recipients must not go");
        } catch (const SubmissionRefused& error) {
            QCOMPARE(error.code(), MAPI_E_NO_RECIPIENTS);
        }
        // Both unsent messages remain in the Outbox, and the server finished exactly one message
        // transfer, the accepted one.
        QCOMPARE(subjectsIn(*session, MapiSession::kOutbox).size(), 2);
        QCOMPARE(server.count(QStringLiteral("data-end")), 1);
    }

    // The note rides in header fields of the stored copy: any text comes back as it was, and no line of
    // it gets long or ends the header.
    void outboxNoteReadsBackFromTheHeader_data()
    {
        // Rows cover a tag alone, a refusal with several lines and an empty line, a value longer
        // than one header line with tabs and colons, and a tag with mostly empty fields.
        QTest::addColumn<OutboxNote>("note");
        const transport::MailMessage::RunTag tag{QStringLiteral("DEMO"), QStringLiteral("A-0002"),
                                                 QStringLiteral("202612"), QStringLiteral("1"),
                                                 QStringLiteral("payslip")};
        QTest::newRow("tag") << OutboxNote{tag, {}};
        QTest::newRow("refusal of several lines")
            << OutboxNote{tag, QStringLiteral("Component: Mail submission\r\n550 5.1.1 Mailbox unavailable: "
                                              "refused@demo.example\r\n\r\nMAPI_E_NETWORK_ERROR\r\nError "
                                              "ID: $80040115")};
        QTest::newRow("odd characters, no tag")
            << OutboxNote{std::nullopt, QStringLiteral("Gehälter 100% \t: ") + QString(300, u'x')};
        QTest::newRow("empty fields")
            << OutboxNote{transport::MailMessage::RunTag{{}, QStringLiteral("7"), {}, {}, {}}, {}};
    }
    void outboxNoteReadsBackFromTheHeader()
    {
        QFETCH(OutboxNote, note);
        const QByteArray lines = note.headerLines();
        // Lines are split at LF, so each one still holds its CR and the limit of 78 counts that CR
        // as well.
        for (const QByteArray& line : lines.split('\n'))
            QVERIFY2(line.size() <= 78, line.constData());
        const QByteArray header = lines + "From: payroll@demo.example\r\nSubject: x\r\n\r\n";
        QCOMPARE(OutboxNote::read(header), note);
        // read must stop at the first empty line, so a note field placed in the body changes
        // nothing.
        QCOMPARE(OutboxNote::read(header + "X-Quorvel-Refusal: in the body\r\n"), note);
    }

    void submissionSettingsFromTheProfile()
    {
        MailProfile profile;
        profile.name = QStringLiteral("Office");
        // The user part is percent-decoded, so %40 becomes @; the smtps scheme selects implicit
        // TLS and the explicit port is kept.
        profile.submit = QStringLiteral("smtps://clerk%40office@mail.example:2465");
        const transport::SmtpSettings settings =
            ProfileSubmission::settingsFor(profile, QStringLiteral("pw"));
        QCOMPARE(settings.host, QStringLiteral("mail.example"));
        QCOMPARE(settings.port, 2465);
        QCOMPARE(settings.security, transport::SmtpSecurity::ImplicitTls);
        QCOMPARE(settings.user, QStringLiteral("clerk@office"));
        QVERIFY(settings.login);

        profile.submit = QStringLiteral("http://mail.example");
        // A scheme that is not an SMTP one makes settingsFor throw MapiError.
        QVERIFY_THROWS_EXCEPTION(MapiError, ProfileSubmission::settingsFor(profile, {}));
    }
};

QTEST_GUILESS_MAIN(TestOutboxMessage)
#include "tst_OutboxMessage.moc"
