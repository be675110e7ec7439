// QUORVEL_NEEDS_DOVECOT
#include "DovecotTestServer.h"
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "SmtpTestServer.h"
#include "TestFiles.h"
#include "transport/mapi/outbox/ExchangeHandOff.h"
#include "transport/mapi/outbox/OutboxQueue.h"
#include "transport/mapi/session/MessageIdSearch.h"

#include <QDir>
#include <QTest>
#include <optional>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport;
using namespace quorvel::transport::mapi;

namespace {

const QString kRefused = QStringLiteral("refused@demo.example");

// The "Default" mail profile over a Maildir or over the test Dovecot's IMAP mailbox of "payroll" (a
// Maildir++ folder on disk as well), submitting to a server that refuses kRefused.
class StoreSite {
public:
    explicit StoreSite(bool imap) : m_server(serverOptions())
    {
        MailProfile profile = m_fixture.profiles().get(MailProfiles::kDefaultProfile);
        profile.submit = QStringLiteral("smtp://payroll@%1:%2").arg(m_server.host()).arg(m_server.port());
        profile.caFile = m_server.certificateFile();
        profile.password = QStringLiteral("secret");
        if (imap) {
            m_dovecot.emplace();
            m_dovecot->resetMailbox(QStringLiteral("payroll"));
            profile.store = m_dovecot->imapUri(QStringLiteral("payroll"));
            // One CA file for both servers' certificates.
            profile.caFile = m_fixture.mailDir() + QStringLiteral("-ca.pem");
            writeBytes(profile.caFile,
                       readBytes(m_server.certificateFile()) + readBytes(m_dovecot->caFile()));
        }
        m_fixture.saveProfile(profile);
    }

    SmtpTestServer& server() { return m_server; }
    QString mailDir() const
    {
        return m_dovecot ? m_dovecot->mailDir(QStringLiteral("payroll")) : m_fixture.mailDir();
    }

    // The hand-off of one dispatch run.
    std::unique_ptr<ExchangeHandOff> run(Operator& op) const
    {
        return std::make_unique<ExchangeHandOff>(m_fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                                 MapiSession::realStores());
    }

    std::unique_ptr<MapiSession> session() const
    {
        ScriptedOperator quiet;
        return MapiSession::logon(m_fixture.profiles(), MailProfiles::kDefaultProfile, quiet,
                                  MapiSession::realStores());
    }

    QList<OutboxQueue::Entry> outbox() const { return OutboxQueue(*session()).entries(); }

private:
    static SmtpTestServer::Options serverOptions()
    {
        return SmtpTestServer::Options::starttlsWithLogin(QStringLiteral("payroll"), QStringLiteral("secret"),
                                                          {kRefused});
    }

    SmtpTestServer m_server;
    MailStoreFixture m_fixture;
    std::optional<DovecotTestServer> m_dovecot;
};

MailMessage payslip(const QString& employee, const QString& to,
                    const QString& kind = QStringLiteral("payslip"))
{
    MailMessage message;
    message.from = QStringLiteral("payroll@demo.example");
    message.to = to;
    message.subject = QStringLiteral("Payslip 202612 ") + employee;
    message.body = QStringLiteral("Dear colleague");
    message.runTag = MailMessage::RunTag{QStringLiteral("DEMO"), employee, QStringLiteral("202612"),
                                         QStringLiteral("1"), kind};
    return message;
}

// employee/kind/state of each Outbox message, in order.
QStringList described(const QList<OutboxQueue::Entry>& entries)
{
    QStringList result;
    for (const OutboxQueue::Entry& entry : entries)
        result << (entry.note.tag ? entry.note.tag->employee + u'/' + entry.note.tag->kind : QString()) +
                      u'/' + OutboxQueue::stateName(entry.state);
    return result;
}

void addStores()
{
    QTest::addColumn<bool>("imap");
    QTest::newRow("Maildir") << false;
    QTest::newRow("IMAP (Dovecot)") << true;
}

} // namespace

class TestExchangeHandOff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The submission server took the message, so it was sent, even though Sent Items is gone: the run
    // records it, the operator hears of the copy once, and no later run sends or removes that copy.
    void sentCopyThatCannotBeFiledStillCountsAsSent_data() { addStores(); }
    void sentCopyThatCannotBeFiledStillCountsAsSent()
    {
        QFETCH(bool, imap);
        StoreSite site(imap);
        ScriptedOperator op;
        {
            const auto run = site.run(op);
            QCOMPARE(
                run->handOff(QStringLiteral("A-0001"), payslip(QStringLiteral("A-0001"), "a1@demo.example"))
                    .outcome,
                MailHandOff::Outcome::Accepted);
            QVERIFY(QDir(site.mailDir() + QStringLiteral("/.Sent Items")).removeRecursively());
            const MailHandOff::Result result =
                run->handOff(QStringLiteral("A-0002"), payslip(QStringLiteral("A-0002"), "a2@demo.example"));
            QCOMPARE(result.outcome, MailHandOff::Outcome::Accepted);
        }
        QCOMPARE(op.shown().size(), 1);
        const QString warning = op.shown().at(0);
        QVERIFY2(warning.startsWith(QStringLiteral("warn: The payslip of A-0002 was sent, but its copy could "
                                                   "not be filed in Sent Items: ")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("\"Sent Items\"")), qPrintable(warning));
        QCOMPARE(site.server().count(QStringLiteral("data-end")), 2);
        QCOMPARE(described(site.outbox()), QStringList{QStringLiteral("A-0002/payslip/sent")});

        // The next run (one that sends A-0002 on purpose, too) leaves the copy alone.
        ScriptedOperator next;
        site.run(next)->handOff(QStringLiteral("A-0002"),
                                payslip(QStringLiteral("A-0002"), "a2@demo.example"));
        QCOMPARE(next.shown(), QStringList());
        QCOMPARE(site.server().count(QStringLiteral("data-end")), 3);
        QCOMPARE(described(site.outbox()), QStringList{QStringLiteral("A-0002/payslip/sent")});
    }

    // The Message-ID the journal keeps is the one of the copy in Sent Items, and finds it again.
    void theMessageIdFindsTheSentCopy_data() { addStores(); }
    void theMessageIdFindsTheSentCopy()
    {
        QFETCH(bool, imap);
        StoreSite site(imap);
        ScriptedOperator op;
        const MailHandOff::Result result = site.run(op)->handOff(
            QStringLiteral("A-0001"), payslip(QStringLiteral("A-0001"), "a1@demo.example"));
        QCOMPARE(result.outcome, MailHandOff::Outcome::Accepted);
        QVERIFY2(result.messageId.startsWith(u'<') && result.messageId.endsWith(u'>'),
                 qPrintable(result.messageId));
        const auto session = site.session();
        const auto found = MessageIdSearch(*session).find(result.messageId);
        QVERIFY(found);
        QCOMPARE(found->entry.folder, QStringList{MapiSession::kSentItems});
        QCOMPARE(found->subject, QStringLiteral("Payslip 202612 A-0001"));
        QCOMPARE(found->to, QStringLiteral("a1@demo.example"));
        QVERIFY(!MessageIdSearch(*session).find(QStringLiteral("<not-sent@demo.example>")));
    }

    // A refused message waits in the Outbox with its refusal; once a later run has sent the same
    // employee's message of the same period, cycle and kind, it is gone, and no other refusal is.
    void laterRunRemovesTheEarlierRefusal_data() { addStores(); }
    void laterRunRemovesTheEarlierRefusal()
    {
        QFETCH(bool, imap);
        StoreSite site(imap);
        ScriptedOperator op;
        {
            const auto run = site.run(op);
            for (const MailMessage& message :
                 {payslip(QStringLiteral("A-0002"), kRefused),
                  payslip(QStringLiteral("A-0002"), kRefused, QStringLiteral("password")),
                  payslip(QStringLiteral("A-0003"), kRefused)})
                QCOMPARE(run->handOff(message.runTag->employee, message).outcome,
                         MailHandOff::Outcome::Refused);
        }
        const QList<OutboxQueue::Entry> refused = site.outbox();
        QCOMPARE(described(refused), (QStringList{"A-0002/payslip/refused", "A-0002/password/refused",
                                                  "A-0003/payslip/refused"}));
        QCOMPARE(*refused.at(0).note.tag, *payslip(QStringLiteral("A-0002"), kRefused).runTag);
        QVERIFY2(refused.at(0).note.refusal.contains(QStringLiteral("550")) &&
                     refused.at(0).note.refusal.contains(kRefused),
                 qPrintable(refused.at(0).note.refusal));

        const auto later = site.run(op);
        QCOMPARE(
            later->handOff(QStringLiteral("A-0002"), payslip(QStringLiteral("A-0002"), "a2@demo.example"))
                .outcome,
            MailHandOff::Outcome::Accepted);
        QCOMPARE(described(site.outbox()),
                 (QStringList{"A-0002/password/refused", "A-0003/payslip/refused"}));
        // The note is the Outbox copy's own: the message that went carries none of it.
        QVERIFY(site.server().waitForMessages(1));
        const QByteArray sent = site.server().rawMessage(1);
        QVERIFY2(sent.contains("Subject: Payslip 202612 A-0002") && !sent.contains("X-Quorvel"),
                 sent.constData());
    }

    // An address that cannot be resolved and the refusal that follows from it are two texts, told apart
    // by an empty line.
    void aResolveFailureAndARefusalStayApart()
    {
        StoreSite site(false);
        ScriptedOperator op;
        const auto run = site.run(op);
        const MailHandOff::Result result = run->handOff(
            QStringLiteral("A-0002"), payslip(QStringLiteral("A-0002"), kRefused + "; not an address"));
        QCOMPARE(result.outcome, MailHandOff::Outcome::Refused);
        QVERIFY2(result.refusal.startsWith(QStringLiteral("Component: Address book")) &&
                     result.refusal.contains(QStringLiteral("Error ID: $8004010F\r\n\r\nComponent: ")),
                 qPrintable(result.refusal));
    }
};

QTEST_GUILESS_MAIN(TestExchangeHandOff)
#include "tst_ExchangeHandOff.moc"
