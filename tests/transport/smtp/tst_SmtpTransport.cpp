#include "app/QuorvelError.h"
#include "support/SmtpTestServer.h"
#include "transport/smtp/MailAddressList.h"
#include "transport/smtp/MimeMessageBuilder.h"
#include "transport/smtp/SmtpTransport.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <optional>

using quorvel::QuorvelError;
using quorvel::test::SmtpTestServer;
using namespace quorvel::transport;

namespace {

const QString kSender = QStringLiteral("payroll@quorvel.example");
const QString kRecipient = QStringLiteral("ahmad.ismail@staff.example");

SmtpSettings settingsFor(const SmtpTestServer& server, const QString& sslMode = QStringLiteral("None"))
{
    SmtpSettings settings;
    settings.smtpip = server.host();
    settings.MAIL_port = QString::number(server.port());
    settings.SSLMODE = sslMode;
    settings.loginRequired = QStringLiteral("false");
    settings.emailusr = kSender;
    settings.caFile = server.certificateFile();
    settings.connectTimeoutSeconds = 5;
    settings.transferTimeoutSeconds = 20;
    return settings;
}

MailMessage messageTo(const QString& to, const QString& subject = QStringLiteral("Payslip"))
{
    MailMessage message;
    message.from = kSender;
    message.to = to;
    message.subject = subject;
    message.body = QStringLiteral("Dear employee,\nyour payslip is attached.\n");
    return message;
}

QStringList headerNames(const QJsonObject& message)
{
    QStringList names;
    for (const QJsonValue& header : message.value(QLatin1String("headers")).toArray())
        names.append(header.toArray().at(0).toString().toLower());
    return names;
}

QString errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QuorvelError& error) {
        return error.text();
    }
    return {};
}

} // namespace

class TestSmtpTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- Settings -------------------------------------------------------------------------------------

    void port_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty plain") << ""
                                     << "None" << 25 << "";
        QTest::newRow("empty starttls") << ""
                                        << "Use StartTLS" << 25 << "";
        QTest::newRow("empty implicit") << ""
                                        << "Dedicated Port" << 465 << "";
        QTest::newRow("set") << "587"
                             << "Use StartTLS" << 587 << "";
        QTest::newRow("placeholder N") << "N"
                                       << "None" << 0 << "'N' is not a valid integer value";
        QTest::newRow("trailing text") << "25a"
                                       << "None" << 0 << "'25a' is not a valid integer value";
        QTest::newRow("blank inside") << "2 5"
                                      << "None" << 0 << "'2 5' is not a valid integer value";
        QTest::newRow("out of range")
            << "70000"
            << "None" << 0 << "'70000' is not a valid SMTP port number (1 to 65535 expected)";
    }
    void port()
    {
        QFETCH(QString, portText);
        QFETCH(QString, sslMode);
        QFETCH(int, port);
        QFETCH(QString, error);
        SmtpSettings settings;
        settings.smtpip = QStringLiteral("127.0.0.1");
        settings.MAIL_port = portText;
        settings.SSLMODE = sslMode;
        if (error.isEmpty()) {
            QCOMPARE(settings.port(), port);
            SmtpTransport transport(settings);
        } else {
            QCOMPARE(errorText([&] { settings.port(); }), error);
            // The run's set-up already stops on it, before any message.
            QCOMPARE(errorText([&] { SmtpTransport transport(settings); }), error);
        }
    }

    void securityAndLogin_data()
    {
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<int>("security");
        QTest::newRow("None") << "None" << int(SmtpSecurity::Plain);
        QTest::newRow("missing setting") << "N" << int(SmtpSecurity::Plain);
        QTest::newRow("empty") << "" << int(SmtpSecurity::Plain);
        QTest::newRow("StartTLS") << "Use StartTLS" << int(SmtpSecurity::StartTls);
        QTest::newRow("Dedicated Port") << "Dedicated Port" << int(SmtpSecurity::ImplicitTls);
        QTest::newRow("other text") << "SSL" << int(SmtpSecurity::ImplicitTls);
        QTest::newRow("StartTLS in other case") << "use starttls" << int(SmtpSecurity::ImplicitTls);
    }
    void securityAndLogin()
    {
        QFETCH(QString, sslMode);
        QFETCH(int, security);
        SmtpSettings settings;
        settings.SSLMODE = sslMode;
        QCOMPARE(int(settings.security()), security);

        for (const char* text : {"True", "TRUE", "yes", "false", "", "N"}) {
            settings.loginRequired = QString::fromLatin1(text);
            QVERIFY2(!settings.loginEnabled(), text);
        }
        settings.loginRequired = QStringLiteral("true");
        QVERIFY(settings.loginEnabled());
    }

    void badServerAddressStopsSetUp()
    {
        SmtpSettings settings;
        settings.smtpip = QStringLiteral("mail.example.com/evil?x");
        QCOMPARE(errorText([&] { SmtpTransport transport(settings); }),
                 QStringLiteral("'mail.example.com/evil?x' is not a valid SMTP server address"));
    }

    // --- Addresses and MIME -------------------------------------------------------------------------

    void addresses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("error");
        QTest::newRow("one") << "a.b@example.com" << QStringList{"a.b@example.com"} << "";
        QTest::newRow("list") << " a@x.com; b+tag@y.org ,c@z.net;"
                              << QStringList{"a@x.com", "b+tag@y.org", "c@z.net"} << "";
        QTest::newRow("empty") << " ; " << QStringList{} << "No recipient address given";
        QTest::newRow("no at") << "john" << QStringList{} << "'john' is not a valid e-mail address";
        QTest::newRow("blank inside")
            << "john smith@x.com" << QStringList{} << "'john smith@x.com' is not a valid e-mail address";
        QTest::newRow("display name")
            << "John <j@x.com>" << QStringList{} << "'John <j@x.com>' is not a valid e-mail address";
        QTest::newRow("double dot domain")
            << "j@x..com" << QStringList{} << "'j@x..com' is not a valid e-mail address";
        QTest::newRow("second bad") << "a@x.com;b@" << QStringList{} << "'b@' is not a valid e-mail address";
        QTest::newRow("header injection") << "a@x.com\r\nBcc: evil@y.com" << QStringList{}
                                          << "'a@x.com\r\nBcc: evil@y.com' is not a valid e-mail address";
    }
    void addresses()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, addresses);
        QFETCH(QString, error);
        if (error.isEmpty())
            QCOMPARE(MailAddressList::parse(field, QStringLiteral("recipient")), addresses);
        else
            QCOMPARE(errorText([&] { MailAddressList::parse(field, QStringLiteral("recipient")); }), error);
    }

    void attachmentNamesAndTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "C:\\Quorvel\\tmp\\A0001_202503.pdf"
                             << "A0001_202503.pdf"
                             << "application/pdf";
        QTest::newRow("pdf upper") << "/tmp/SLIP.PDF"
                                   << "SLIP.PDF"
                                   << "application/pdf";
        QTest::newRow("txt") << "C:\\tmp\\PASSWORD FOR E-PAYSLIP.TXT"
                             << "PASSWORD FOR E-PAYSLIP.TXT"
                             << "text/plain";
        QTest::newRow("other") << "/tmp/x/report.doc"
                               << "report.doc"
                               << "application/octet-stream";
        QTest::newRow("no folder") << "slip"
                                   << "slip"
                                   << "application/octet-stream";
    }
    void attachmentNamesAndTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        QCOMPARE(MimeMessageBuilder::fileNameOf(path), fileName);
        QCOMPARE(MimeMessageBuilder::contentTypeFor(fileName), type);
    }

    void dateHeaderIgnoresLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        const QDateTime when(QDate(2025, 3, 4), QTime(9, 5, 7), QTimeZone(8 * 3600));
        QCOMPARE(MimeMessageBuilder::dateHeader(when), QByteArray("Tue, 4 Mar 2025 09:05:07 +0800"));
        const QDateTime west(QDate(2024, 12, 31), QTime(23, 0, 0), QTimeZone(-(3 * 3600 + 1800)));
        QCOMPARE(MimeMessageBuilder::dateHeader(west), QByteArray("Tue, 31 Dec 2024 23:00:00 -0330"));
        QLocale::setDefault(QLocale::c());
    }

    void headerLinesStayShortAndUnique()
    {
        MailMessage message = messageTo(kRecipient);
        message.subject = QString(300, QLatin1Char('x')) + QStringLiteral(" ") +
                          QStringLiteral("Gaji bulan Mac ").repeated(20) +
                          QStringLiteral("\r\nBcc: evil@y.com");
        message.body = QString(500, QChar(0x00e9)) + QStringLiteral(" \n") + QString(200, QLatin1Char('='));
        const QByteArray content = MimeMessageBuilder::build(message).content;
        const QList<QByteArray> lines = content.split('\n');
        for (const QByteArray& line : lines) {
            QVERIFY2(line.endsWith('\r') || line.isEmpty(), line.constData());
            QVERIFY2(line.size() <= 77, line.constData()); // 76 characters and the CR
        }
        const QByteArray head = content.left(content.indexOf("\r\n\r\n"));
        QCOMPARE(head.count("\r\nSubject:"), 1);
        QVERIFY(!head.contains("\nBcc:"));
        QVERIFY(head.startsWith("From: payroll@quorvel.example\r\n"));
        const QByteArray other = MimeMessageBuilder::build(message).content;
        const auto messageId = [](const QByteArray& text) {
            const qsizetype at = text.indexOf("Message-ID: <");
            return text.mid(at, text.indexOf('\n', at) - at);
        };
        QVERIFY(messageId(content).endsWith("@quorvel.example>\r"));
        QVERIFY(messageId(content) != messageId(other));
    }

    // --- Against a server ---------------------------------------------------------------------------

    void delivers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << "plain"
                               << "None" << false << false;
        QTest::newRow("plain, setting missing") << "plain"
                                                << "N" << false << false;
        QTest::newRow("plain with login") << "plain"
                                          << "None" << true << false;
        QTest::newRow("STARTTLS") << "starttls"
                                  << "Use StartTLS" << false << true;
        QTest::newRow("STARTTLS with login") << "starttls"
                                             << "Use StartTLS" << true << true;
        QTest::newRow("implicit TLS") << "tls"
                                      << "Dedicated Port" << false << true;
        QTest::newRow("implicit TLS with login") << "tls"
                                                 << "Dedicated Port" << true << true;
    }
    void delivers()
    {
        QFETCH(QString, mode);
        QFETCH(QString, sslMode);
        QFETCH(bool, login);
        QFETCH(bool, tls);
        SmtpTestServer::Options options;
        options.mode = mode;
        if (login) {
            options.user = QStringLiteral("payroll");
            options.password = QStringLiteral("s3cret pass");
        }
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, sslMode);
        if (login) {
            settings.loginRequired = QStringLiteral("true");
            settings.username = options.user;
            settings.UserPass = options.password;
        }
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        QVERIFY(server.waitForMessages(1));
        const QJsonObject stored = server.messages().first();
        QCOMPARE(stored.value(QLatin1String("tls")).toBool(), tls);
        QCOMPARE(stored.value(QLatin1String("login")).toString(), login ? options.user : QString());
        QCOMPARE(stored.value(QLatin1String("envelope_from")).toString(), kSender);
    }

    void deliveredMessageReadsAsSent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("A0001_202503.pdf"));
        QByteArray pdf = "%PDF-1.4\r\n.\r\n";
        for (int i = 0; i < 4096; ++i)
            pdf.append(char(i * 7 % 256));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
        }

        MailMessage message = messageTo(QStringLiteral("a@x.example; b@y.example"),
                                        QStringLiteral("Slip gaji Mac 2025 – Müller, 張偉 €"));
        const QString body =
            QStringLiteral("Dear Müller,\n\n.\n..leading dots\nFrom here on\ntrailing blanks  \n") +
            QStringLiteral("long line ").repeated(30) + QStringLiteral("\nTotal = 1.234,56 €\n");
        message.body = body;
        message.attachmentPath = path;

        SmtpTestServer server;
        SmtpTransport transport(settingsFor(server));
        const SendResult result = transport.send(message);
        QVERIFY2(result.ok, qPrintable(result.description));
        QVERIFY(server.waitForMessages(1));
        const QJsonObject stored = server.messages().first();

        QCOMPARE(stored.value(QLatin1String("defects")).toArray().size(), 0);
        QCOMPARE(stored.value(QLatin1String("from")).toString(), kSender);
        QCOMPARE(stored.value(QLatin1String("to")).toString(), QStringLiteral("a@x.example, b@y.example"));
        QCOMPARE(stored.value(QLatin1String("envelope_to")).toArray(),
                 QJsonArray({QStringLiteral("a@x.example"), QStringLiteral("b@y.example")}));
        QCOMPARE(stored.value(QLatin1String("subject")).toString(), message.subject);
        QString received = stored.value(QLatin1String("body")).toString();
        received.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(received, body);
        QVERIFY(!stored.value(QLatin1String("date")).toString().isEmpty());
        QVERIFY(stored.value(QLatin1String("message_id")).toString().startsWith(QLatin1Char('<')));
        QCOMPARE(stored.value(QLatin1String("content_type")).toString(), QStringLiteral("multipart/mixed"));

        const QJsonArray attachments = stored.value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), 1);
        const QJsonObject attachment = attachments.first().toObject();
        QCOMPARE(attachment.value(QLatin1String("filename")).toString(), QStringLiteral("A0001_202503.pdf"));
        QCOMPARE(attachment.value(QLatin1String("content_type")).toString(),
                 QStringLiteral("application/pdf"));
        QCOMPARE(QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1()), pdf);
    }

    void attachmentVariants_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("body");
        QTest::newRow("missing file goes out without it") << "gone.pdf" << false << "text";
        QTest::newRow("empty body") << "PASSWORD FOR E-PAYSLIP.TXT" << true << "";
        QTest::newRow("non-ASCII file name")
            << "Gehaltsabrechnung März 2025 für Jürgen Müller-Lüdenscheidt.pdf" << true << "x";
    }
    void attachmentVariants()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, create);
        QFETCH(QString, body);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Your payslip password is: 12ab\r\n");
        }
        MailMessage message = messageTo(kRecipient);
        message.body = body;
        message.attachmentPath = path;

        SmtpTestServer server;
        SmtpTransport transport(settingsFor(server));
        QVERIFY(transport.send(message).ok);
        QVERIFY(server.waitForMessages(1));
        const QJsonObject stored = server.messages().first();
        QCOMPARE(stored.value(QLatin1String("defects")).toArray().size(), 0);
        QCOMPARE(stored.value(QLatin1String("body")).toString(), body.isEmpty() ? QString() : body);
        const QJsonArray attachments = stored.value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), create ? 1 : 0);
        if (create)
            QCOMPARE(attachments.first().toObject().value(QLatin1String("filename")).toString(), fileName);
    }

    void headerInjectionInSubjectIsFolded()
    {
        SmtpTestServer server;
        SmtpTransport transport(settingsFor(server));
        const SendResult result = transport.send(
            messageTo(kRecipient, QStringLiteral("Payslip\r\nBcc: evil@attacker.example\r\n\r\nX")));
        QVERIFY(result.ok);
        QVERIFY(server.waitForMessages(1));
        const QJsonObject stored = server.messages().first();
        QVERIFY(!headerNames(stored).contains(QStringLiteral("bcc")));
        QCOMPARE(stored.value(QLatin1String("subject")).toString(),
                 QStringLiteral("Payslip Bcc: evil@attacker.example X"));
        QCOMPARE(stored.value(QLatin1String("envelope_to")).toArray(), QJsonArray({kRecipient}));
    }

    void malformedAddressFailsOnlyThatMessage_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("description");
        QTest::newRow("recipient") << kSender << "ahmad at staff"
                                   << "'ahmad at staff' is not a valid e-mail address";
        QTest::newRow("recipient injection")
            << kSender << "a@x.example\nRCPT TO:<evil@y.example>"
            << "'a@x.example\nRCPT TO:<evil@y.example>' is not a valid e-mail address";
        QTest::newRow("no recipient") << kSender << ""
                                      << "No recipient address given";
        QTest::newRow("sender") << "N" << kRecipient << "'N' is not a valid e-mail address";
    }
    void malformedAddressFailsOnlyThatMessage()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, description);
        SmtpTestServer server;
        SmtpTransport transport(settingsFor(server));
        MailMessage bad = messageTo(to);
        bad.from = from;
        const SendResult refused = transport.send(bad);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.code, 0L);
        QCOMPARE(refused.description, description);
        QCOMPARE(refused.refusalText(to),
                 QStringLiteral("Error #0, ") + description + QStringLiteral(" Email# ") + to);

        QVERIFY(transport.send(messageTo(kRecipient)).ok);
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().size(), 1);
    }

    void refusedRecipientDoesNotStopTheRun()
    {
        const QString refusedAddress = QStringLiteral("left.company@staff.example");
        SmtpTestServer::Options options;
        options.mode = QStringLiteral("starttls");
        options.user = QStringLiteral("payroll");
        options.password = QStringLiteral("pw-1234");
        options.refusedRecipients = {refusedAddress};
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, QStringLiteral("Use StartTLS"));
        settings.loginRequired = QStringLiteral("true");
        settings.username = options.user;
        settings.UserPass = options.password;
        SmtpTransport transport(settings);

        const QStringList run{QStringLiteral("first@staff.example"), QStringLiteral("second@staff.example"),
                              refusedAddress, QStringLiteral("fourth@staff.example")};
        QList<SendResult> results;
        for (const QString& address : run)
            results.append(transport.send(messageTo(address)));

        QVERIFY(results.at(0).ok);
        QVERIFY(results.at(1).ok);
        QVERIFY(!results.at(2).ok);
        QCOMPARE(results.at(2).refusalText(refusedAddress),
                 QStringLiteral("Error #550, 5.1.1 Mailbox unavailable Email# ") + refusedAddress);
        QVERIFY(results.at(3).ok);

        QVERIFY(server.waitForMessages(3));
        const QList<QJsonObject> stored = server.messages();
        QCOMPARE(stored.size(), 3);
        const auto connection = [&](int i) {
            return stored.at(i).value(QLatin1String("connection")).toInt();
        };
        const auto recipient = [&](int i) {
            return stored.at(i).value(QLatin1String("envelope_to")).toArray().first().toString();
        };
        QCOMPARE(recipient(2), run.at(3));
        // One connection (one STARTTLS, one login) carries the run; after the refusal a fresh one is used.
        QCOMPARE(connection(0), connection(1));
        QVERIFY(connection(2) != connection(1));
        QCOMPARE(stored.at(2).value(QLatin1String("login")).toString(), options.user);
    }

    void loginRefused()
    {
        SmtpTestServer::Options options;
        options.mode = QStringLiteral("tls");
        options.user = QStringLiteral("payroll");
        options.password = QStringLiteral("right-password");
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, QStringLiteral("Dedicated Port"));
        settings.loginRequired = QStringLiteral("true");
        settings.username = options.user;
        settings.UserPass = QStringLiteral("wrong-password");
        SmtpTransport transport(settings);

        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.refusalText(kRecipient),
                 QStringLiteral("Error #535, 5.7.8 Authentication credentials invalid Email# ") + kRecipient);
        QVERIFY(!result.description.contains(settings.UserPass));
        QCOMPARE(server.messages().size(), 0);
    }

    void loginOnlyWhenExactlyTrue_data()
    {
        QTest::addColumn<QString>("loginRequired");
        QTest::newRow("True") << "True";
        QTest::newRow("false") << "false";
        QTest::newRow("missing") << "N";
    }
    void loginOnlyWhenExactlyTrue()
    {
        QFETCH(QString, loginRequired);
        // The server offers no AUTH at all: libcurl would fail the message if it tried to log in.
        SmtpTestServer server;
        SmtpSettings settings = settingsFor(server);
        settings.loginRequired = loginRequired;
        settings.username = QStringLiteral("payroll");
        settings.UserPass = QStringLiteral("secret");
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        QVERIFY(server.waitForMessages(1));
        QVERIFY(server.messages().first().value(QLatin1String("login")).isNull());
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("description");
        // 60: certificate not trusted; 64: TLS required but not offered; 7: cannot connect.
        QTest::newRow("implicit TLS, untrusted") << "tls"
                                                 << "Dedicated Port" << false << 60L << "certificate";
        QTest::newRow("STARTTLS, untrusted") << "starttls"
                                             << "Use StartTLS" << false << 60L << "certificate";
        QTest::newRow("STARTTLS not offered") << "plain"
                                              << "Use StartTLS" << true << 64L << "STARTTLS";
        QTest::newRow("TLS to a plain server") << "plain"
                                               << "Dedicated Port" << true << 35L << "";
    }
    void transportFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, sslMode);
        QFETCH(bool, trusted);
        QFETCH(long, code);
        QFETCH(QString, description);
        SmtpTestServer::Options options;
        options.mode = mode;
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, sslMode);
        if (!trusted)
            settings.caFile.clear();
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.code, code);
        QVERIFY2(result.description.contains(description, Qt::CaseInsensitive),
                 qPrintable(result.description));
        QVERIFY(result.refusalText(kRecipient).startsWith(QStringLiteral("Error #%1, ").arg(code)));
        QCOMPARE(server.messages().size(), 0);
    }

    void serverDown()
    {
        std::optional<SmtpTestServer> server(std::in_place);
        const SmtpSettings settings = settingsFor(*server);
        server.reset();
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.code, 7L); // CURLE_COULDNT_CONNECT
        QVERIFY2(result.description.contains(QStringLiteral("port %1").arg(settings.MAIL_port)),
                 qPrintable(result.description));
    }
};

QTEST_GUILESS_MAIN(TestSmtpTransport)
#include "tst_SmtpTransport.moc"
