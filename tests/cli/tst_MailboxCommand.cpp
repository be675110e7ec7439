#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "SmtpTestServer.h"
#include "TestFiles.h"
#include "cli/ToolRun.h"
#include "transport/mapi/OutboxNote.h"
#include "transport/mapi/OutlookMsgFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

namespace {

// A Maildir profile with three Inbox messages; the tool finds it through QUORVEL_PROFILES.
class MailboxSite {
public:
    MailboxSite() : m_profiles(MailProfiles::kFileVariable, m_fixture.profilesPath())
    {
        ScriptedOperator op;
        auto session = MapiSession::logon(m_fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          MapiSession::realStores());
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
        const ToolRun run = runTool(QStringList{"mailbox", "list", "Inbox", "--format", "tsv"} + extra);
        if (run.status != 0)
            qWarning("%s", qPrintable(run.err));
        QList<QStringList> rows;
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i)
            rows << lines.at(i).split(u'\t');
        return rows;
    }

private:
    MailStoreFixture m_fixture;
    ScopedEnvironment m_profiles;
};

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
        const QList<QStringList> bySize = site.list({"--sort", "size"});
        QCOMPARE(column(bySize, 3), (QStringList{"gamma", "Alpha", "beta"}));
        QCOMPARE(column(bySize, 2), (QStringList{"read", "unread", "read"}));
        QCOMPARE(column(bySize, 1), (QStringList{"no", "yes", "no"}));

        const ToolRun text = runTool({"mailbox", "list", "Inbox"});
        QCOMPARE(text.status, 0);
        QVERIFY2(
            text.out.endsWith(
                QStringLiteral("\n3 Messages\nTotal used size: %1 K\n").arg(text.out.section(u' ', -2, -2))),
            qPrintable(text.out));
        QVERIFY(text.out.contains(QStringLiteral("\n3 Messages\nTotal used size: ")));
    }

    void showSaveToggleDelete()
    {
        MailboxSite site;
        const QString alpha = site.list({"--sort", "subject"}).at(0).at(0);
        const ToolRun shown = runTool({"mailbox", "show", alpha});
        QCOMPARE(shown.status, 0);
        QVERIFY(shown.out.contains(QStringLiteral("Subject: Alpha\n")));
        QVERIFY(shown.out.contains(QStringLiteral("Attachments: 1\n")));
        QVERIFY(shown.out.contains(QStringLiteral("Dear A")));
        QVERIFY(shown.out.contains(QStringLiteral("0: slip.pdf -> 1 K")));
        QCOMPARE(site.list({"--sort", "subject"}).at(0).at(2), QStringLiteral("read")); // shown = read

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
        QCOMPARE(runTool({"mailbox", "save-attachment", alpha, "0", "--out", pdf}).status, 0);
        QCOMPARE(readBytes(pdf), QByteArray(2000, 'p'));
        const QString msg = dir.filePath(QStringLiteral("alpha.msg"));
        QCOMPARE(runTool({"mailbox", "save-message", alpha, "--out", msg}).status, 0);
        QCOMPARE(OutlookMsgFile::read(msg).properties.string(PR_SUBJECT_W), QStringLiteral("Alpha"));

        const ToolRun toggled = runTool({"mailbox", "toggle-read", alpha});
        QCOMPARE(toggled.out, QStringLiteral("unread\n"));
        QCOMPARE(runTool({"mailbox", "delete", alpha}).status, 0);
        QCOMPARE(column(site.list(), 3), (QStringList{"beta", "gamma"}));

        const ToolRun gone = runTool({"mailbox", "show", alpha});
        QCOMPARE(gone.status, 1);
        QVERIFY2(gone.err.contains(QStringLiteral("no longer in the folder Inbox")), qPrintable(gone.err));
    }

    void forwardASavedMessage()
    {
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
            auto session = site.fixture().logOn();
            const OutboxNote refused{
                transport::MailMessage::RunTag{QStringLiteral("DEMO"), QStringLiteral("A-0002"),
                                               QStringLiteral("202612"), QStringLiteral("1"),
                                               QStringLiteral("payslip")},
                QStringLiteral("Component: Mail submission\r\n550 5.1.1 Mailbox unavailable\r\n\r\n"
                               "MAPI_E_NETWORK_ERROR")};
            session->store().appendMessage(
                {MapiSession::kOutbox},
                refused.headerLines() + MailStoreFixture::message(QStringLiteral("Payslip A-0002"), day),
                false);
            session->store().appendMessage(
                {MapiSession::kOutbox}, MailStoreFixture::message(QStringLiteral("Draft"), day.addSecs(60)),
                false);
        }
        const auto outbox = [] {
            const ToolRun run = runTool({"mailbox", "outbox", "--format", "tsv"});
            QList<QStringList> rows;
            for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
                rows << line.split(u'\t');
            return rows;
        };
        const QList<QStringList> rows = outbox();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).mid(1, 7), (QStringList{"A-0002", "202612", "1", "payslip", "refused",
                                                    "clerk@demo.example", "Payslip A-0002"}));
        QCOMPARE(
            rows.at(0).at(9),
            QStringLiteral("Component: Mail submission 550 5.1.1 Mailbox unavailable MAPI_E_NETWORK_ERROR"));
        QCOMPARE(rows.at(1).mid(1, 7),
                 (QStringList{"", "", "", "", "unsent", "clerk@demo.example", "Draft"}));
        QCOMPARE(rows.at(1).at(9), QString());

        QCOMPARE(runTool({"mailbox", "discard", rows.at(0).at(0)}).status, 0);
        QCOMPARE(column(outbox(), 7), QStringList{"Draft"});
        const ToolRun text = runTool({"mailbox", "outbox"});
        QVERIFY2(text.out.endsWith(QStringLiteral("\n1 message in the Outbox\n")), qPrintable(text.out));

        // Only the Outbox is kept here: a message of another folder stays.
        const ToolRun elsewhere = runTool({"mailbox", "discard", site.list().at(0).at(0)});
        QCOMPARE(elsewhere.status, 1);
        QVERIFY2(elsewhere.err.contains(QStringLiteral("in the folder Inbox, not in the Outbox")),
                 qPrintable(elsewhere.err));
        QCOMPARE(site.list().size(), 3);
        QCOMPARE(runTool({"mailbox", "discard"}).status, 2);
    }

    void badInput()
    {
        MailboxSite site;
        const ToolRun noProfile = runTool({"mailbox", "--profile", "Nobody", "folders"});
        QCOMPARE(noProfile.status, 1);
        QVERIFY2(noProfile.err.contains(QStringLiteral("no mail profile \"Nobody\"")),
                 qPrintable(noProfile.err));
        QCOMPARE(runTool({"mailbox", "show", "not-an-entry"}).status, 2);
        QCOMPARE(runTool({"mailbox", "list", "Inbox", "--sort", "colour"}).status, 2);
        QCOMPARE(runTool({"mailbox", "frobnicate"}).status, 2);
        QTemporaryDir dir;
        const QString corrupt = dir.filePath(QStringLiteral("corrupt.msg"));
        writeBytes(corrupt, "not a message file");
        const ToolRun broken = runTool({"mailbox", "forward", corrupt, "--to", "a@demo.example"});
        QCOMPARE(broken.status, 1);
        QVERIFY2(broken.err.contains(corrupt), qPrintable(broken.err));
    }
};

QTEST_GUILESS_MAIN(TestMailboxCommand)
#include "tst_MailboxCommand.moc"
