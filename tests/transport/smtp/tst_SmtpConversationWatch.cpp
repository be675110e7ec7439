#include "transport/smtp/SmtpConversationWatch.h"

#include <QTest>

using namespace quorvel::transport;
using namespace std::chrono_literals;
using Stage = SmtpConversationWatch::Stage;

namespace {

SmtpSettings relay()
{
    SmtpSettings settings;
    settings.host = QStringLiteral("mail.example.com");
    settings.port = 587;
    settings.connectTimeoutSeconds = 15;
    settings.replyTimeoutSeconds = 60;
    settings.lowSpeedBytesPerSecond = 1;
    settings.lowSpeedSeconds = 30;
    return settings;
}

// A watch on a connection that is set up, up to the server's "354" to DATA at t0.
struct Conversation {
    SmtpSettings settings = relay();
    SmtpConversationWatch::Clock::time_point t0 = SmtpConversationWatch::Clock::now();
    SmtpConversationWatch watch{settings, t0};

    Conversation()
    {
        watch.replyReceived("220 relay ready", t0);
        watch.commandSent("EHLO host", t0);
        watch.replyReceived("250-relay", t0);
        watch.replyReceived("250 SIZE", t0);
        watch.commandSent("MAIL FROM:<payroll@quorvel.example>", t0);
        watch.replyReceived("250 OK", t0);
        watch.commandSent("RCPT TO:<a@staff.example>", t0);
        watch.replyReceived("250 OK", t0);
        watch.commandSent("DATA", t0);
        watch.replyReceived("354 Go ahead", t0);
    }

    bool inTimeAt(std::chrono::seconds after, qint64 uploaded)
    {
        return watch.withinTimeLimits(1ms, std::nullopt, uploaded, t0 + after);
    }
};

} // namespace

class TestSmtpConversationWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stages()
    {
        const SmtpSettings settings = relay();
        SmtpConversationWatch watch(settings);
        watch.replyReceived("220 relay ready");
        watch.commandSent("AUTH PLAIN AHBheXJvbGwAc2VjcmV0");
        QCOMPARE(watch.stage(), Stage::SessionSetUp);
        watch.replyReceived("535 5.7.8 Authentication credentials invalid");
        QVERIFY(!watch.messageRefused()); // the login is the relay's, not the message's

        watch.commandSent("MAIL FROM:<payroll@quorvel.example>");
        QCOMPARE(watch.stage(), Stage::Envelope);
        watch.replyReceived("421 4.7.0 Too many messages");
        QVERIFY(!watch.messageRefused()); // a close, not a refusal
        watch.replyReceived("550 5.1.1 Mailbox unavailable");
        QVERIFY(watch.messageRefused());
        QCOMPARE(watch.lastRefusal(), QByteArray("550 5.1.1 Mailbox unavailable"));

        watch.commandSent("DATA");
        watch.replyReceived("354 Go ahead");
        QCOMPARE(watch.stage(), Stage::Content);
    }

    // libcurl's GnuTLS flavour reports no TLS records and its connect time only once TLS is up: the
    // "Connected to" line tells the TCP connect from the handshake, so an overdue step is named right.
    void connectLineEndsTheConnectStep_data()
    {
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("overdue");
        QTest::newRow("implicit TLS")
            << "Dedicated Port"
            << "The TLS handshake with mail.example.com:587 did not finish within 15 s";
        QTest::newRow("plain")
            << "None"
            << "The SMTP server mail.example.com:587 did not send its greeting within 60 s";
    }
    void connectLineEndsTheConnectStep()
    {
        QFETCH(QString, sslMode);
        QFETCH(QString, overdue);
        SmtpSettings settings = relay();
        settings.security = SmtpSettings::securityFromText(sslMode);
        const auto t0 = SmtpConversationWatch::Clock::now();
        SmtpConversationWatch watch(settings, t0);
        watch.tcpConnected(t0 + 10s);
        QVERIFY(watch.withinTimeLimits(std::nullopt, std::nullopt, 0, t0 + 20s));
        QVERIFY(!watch.withinTimeLimits(std::nullopt, std::nullopt, 0, t0 + 80s));
        QCOMPARE(watch.timeoutText(), overdue);
    }

    // While the content goes out the low-speed rule applies; once it is out, only the reply time-out.
    void uploadAndItsAnswer_data()
    {
        QTest::addColumn<bool>("contentFinished");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("uploaded");
        QTest::addColumn<QString>("timeout");
        QTest::newRow("upload moving") << false << 30 << qint64(31) << "";
        QTest::newRow("upload stalled")
            << false << 30 << qint64(29)
            << "Sending the message to mail.example.com:587 stalled: less than 1 bytes a second for 30 s";
        QTest::newRow("answer awaited past the low-speed time") << true << 59 << qint64(0) << "";
        QTest::newRow("answer overdue")
            << true << 60 << qint64(0)
            << "The SMTP server mail.example.com:587 did not answer the end of the message within 60 s";
    }
    void uploadAndItsAnswer()
    {
        QFETCH(bool, contentFinished);
        QFETCH(int, seconds);
        QFETCH(qint64, uploaded);
        QFETCH(QString, timeout);
        Conversation conversation;
        if (contentFinished)
            conversation.watch.contentFinished(conversation.t0);
        QVERIFY(conversation.inTimeAt(5s, uploaded / 2));
        QCOMPARE(conversation.inTimeAt(std::chrono::seconds(seconds), uploaded), timeout.isEmpty());
        QCOMPARE(conversation.watch.timeoutText(), timeout);
    }

    // The transport sends the next message over a failed one's connection only when the session is in
    // step: the answer to the end of the message came, in time, and did not end the session.
    void readyForNextCommand_data()
    {
        QTest::addColumn<QByteArray>("answer"); // to the end of the message; empty: none came
        QTest::addColumn<bool>("overdue");      // it came only after the reply time-out
        QTest::addColumn<bool>("ready");
        QTest::newRow("accepted") << QByteArray("250 2.0.0 Ok: queued as 4F2A1") << false << true;
        QTest::newRow("refused") << QByteArray("554 5.3.0 Transaction failed") << false << true;
        QTest::newRow("refused for now") << QByteArray("451 4.3.0 Local error") << false << true;
        QTest::newRow("closing") << QByteArray("421 4.3.2 Service not available, closing") << false << false;
        QTest::newRow("no answer") << QByteArray() << false << false;
        QTest::newRow("answered after the time-out")
            << QByteArray("554 5.3.0 Transaction failed") << true << false;
    }
    void readyForNextCommand()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, overdue);
        QFETCH(bool, ready);
        Conversation conversation;
        QVERIFY(!conversation.watch.readyForNextCommand()); // the content is awaited
        conversation.watch.contentFinished(conversation.t0);
        if (overdue)
            QVERIFY(!conversation.inTimeAt(60s, 0));
        if (!answer.isEmpty())
            conversation.watch.replyReceived(answer, conversation.t0 + 61s);
        QCOMPARE(conversation.watch.readyForNextCommand(), ready);
    }
};

QTEST_GUILESS_MAIN(TestSmtpConversationWatch)
#include "tst_SmtpConversationWatch.moc"
