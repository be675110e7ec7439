/*
 * Tests of the SMTP transport: settings parsed from their texts, address lists, the MIME writer,
 * and delivery against an SmtpTestServer that runs plain, STARTTLS or implicit TLS and reports
 * what it stored as JSON objects and how often it reached each protocol step. Each test builds its
 * own server and transport. settingsFor points a transport at a server and trusts its certificate.
 * quickSettingsFor shrinks the time-outs, so a stall or delay scripted through faulty() runs past
 * them. The assertions then check retries, connection reuse and the relayFailure and answerLost
 * flags of each SendResult. SilentPort supplies a loopback port on which a connect never
 * completes.
 */
#include "common/QuorvelError.h"
#include "support/SmtpTestServer.h"
#include "transport/mime/MailAddressList.h"
#include "transport/mime/MessageWriter.h"
#include "transport/smtp/SmtpTransport.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using quorvel::QuorvelError;
using quorvel::test::SmtpTestServer;
using namespace quorvel::transport;

namespace {

// Envelope sender and From address of every test message; later tests compare the stored
// envelope_from and the start of the written head with it.
const QString kSender = QStringLiteral("payroll@quorvel.example");
const QString kRecipient = QStringLiteral("ahmad.ismail@staff.example");

// Goes through SmtpSettings::fromTexts, the same path the texts of the real settings take. The
// fields are host, port, SSL mode, login flag "false", empty user and password, then sender. The
// server's certificate file is set as caFile so the TLS rows verify; transportFailures clears it
// to get a certificate failure.
SmtpSettings settingsFor(const SmtpTestServer& server, const QString& sslMode = QStringLiteral("None"))
{
    SmtpSettings settings = SmtpSettings::fromTexts(
        {server.host(), QString::number(server.port()), sslMode, QStringLiteral("false"), {}, {}, kSender});
    settings.caFile = server.certificateFile();
    // Five seconds leaves the steps of a healthy local server well inside the connect limit.
    settings.connectTimeoutSeconds = 5;
    return settings;
}

// Time-outs scaled down for the failing and slow relays below; the steps these relays are slow at take
// well under a second longer or shorter than these.
SmtpSettings quickSettingsFor(const SmtpTestServer& server, const QString& sslMode = QStringLiteral("None"))
{
    SmtpSettings settings = settingsFor(server, sslMode);
    // The expected texts "within 1 s" in contentSentIsNeverSentAgain and overdueStepIsNamed come
    // from these two values.
    settings.connectTimeoutSeconds = 1;
    settings.replyTimeoutSeconds = 1;
    return settings;
}

// Takes the settings by value and returns the changed copy. User and password come from the
// server's own options, so the login matches what that server accepts.
SmtpSettings withLogin(SmtpSettings settings, const SmtpTestServer::Options& options)
{
    settings.login = true;
    settings.user = options.user;
    settings.password = options.password;
    return settings;
}

// The four lists script the server's faults. In the data below an entry names a step. "=n" gives a
// reply code, or a delay in seconds for delays, and "@n" limits the fault to the n-th time the
// server reaches that step, counted across connections. Without "@n" the fault hits each time,
// which relayFailsTwice relies on to see two failed attempts.
SmtpTestServer::Options faulty(const QStringList& replies, const QStringList& stalls = {},
                               const QStringList& delays = {}, const QStringList& hangUps = {})
{
    SmtpTestServer::Options options;
    options.replies = replies;
    options.stalls = stalls;
    options.delays = delays;
    options.hangUps = hangUps;
    return options;
}

// The server numbers its connections from 1; relayLimitsMessagesPerConnection expects i / 2 + 1
// for message i.
int connectionOf(const QJsonObject& stored)
{
    return stored.value(QLatin1String("connection")).toInt();
}

// First envelope recipient of a stored message; the tests that use it send to one address per
// message.
QString recipientOf(const QJsonObject& stored)
{
    return stored.value(QLatin1String("envelope_to")).toArray().first().toString();
}

// The "host:port" form that the transport's time-out texts name the server by.
QString serverName(const SmtpTestServer& server)
{
    return server.host() + QLatin1Char(':') + QString::number(server.port());
}

// A port that takes no connection: its listen queue is full, so Linux drops further connection
// requests and a connect hangs, as towards a relay behind a firewall that drops packets.
class SilentPort {
public:
    // Binds the loopback address with port 0, so the system picks a free port, and reads that port
    // back with getsockname. A listen queue of length 0 then takes fewer connections than the
    // three fillers attempt. If any of socket, bind, listen or getsockname fails, it throws
    // instead of handing out a port that might answer.
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw QuorvelError(QStringLiteral("No silent port for the test"));
        m_port = ntohs(address.sin_port);
        // Non-blocking sockets let connect return at once; its result is not looked at, because
        // only the state of the listener's queue matters.
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
            m_fillers.append(filler);
        }
        // The system completes the connections its queue takes in the background: the port is silent once
        // the queue is full, and from then on it drops any further request.
        const QDeadlineTimer deadline(10000);
        while (!queueFull()) {
            if (deadline.hasExpired())
                throw QuorvelError(QStringLiteral("The silent port's listen queue did not fill"));
            QThread::msleep(1);
        }
    }
    // Closes the fillers before the listener; the object owns all of these descriptors.
    ~SilentPort()
    {
        for (const int filler : std::as_const(m_fillers))
            ::close(filler);
        ::close(m_listener);
    }
    // A copy would close the same descriptors a second time in its destructor.
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int port() const { return m_port; }

private:
    // For a listening socket Linux reports the connections waiting to be accepted as tcpi_unacked and the
    // queue's length as tcpi_sacked; it refuses new ones once the first exceeds the second.
    bool queueFull() const
    {
        // A failed getsockopt counts as not full, so the constructor keeps polling until its
        // deadline throws.
        tcp_info info{};
        socklen_t size = sizeof info;
        return ::getsockopt(m_listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
               info.tcpi_unacked > info.tcpi_sacked;
    }

    // -1 until socket succeeds; the constructor throws if it stays negative.
    int m_listener = -1;
    int m_port = 0;
    QList<int> m_fillers;
};

// The recipient text is passed unparsed, so the tests can hand the transport malformed fields and
// see its own validation at work.
MailMessage messageTo(const QString& to, const QString& subject = QStringLiteral("Payslip"))
{
    MailMessage message;
    message.from = kSender;
    message.to = to;
    message.subject = subject;
    message.body = QStringLiteral("Dear employee,\nyour payslip is attached.\n");
    return message;
}

// Headers come as [name, value] arrays. Names are lower-cased so that the check for "bcc" does not
// depend on the case the writer used.
QStringList headerNames(const QJsonObject& message)
{
    QStringList names;
    for (const QJsonValue& header : message.value(QLatin1String("headers")).toArray())
        names.append(header.toArray().at(0).toString().toLower());
    return names;
}

// An empty result means the action threw nothing. Exceptions other than QuorvelError pass through
// and fail the test.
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

// Registers the options type with the meta-type system; without it the type cannot be a QTest data
// column or be fetched with QFETCH.
Q_DECLARE_METATYPE(SmtpTestServer::Options)

class TestSmtpTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- Settings -------------------------------------------------------------------------------------

    void port_data()
    {
        // An empty port takes its default from the SSL mode: 25 for None and StartTLS, 465 for
        // Dedicated Port. A non-empty text must be a whole integer in 1..65535, and the "N"
        // placeholder is rejected here, although the same "N" is accepted as an SSL mode.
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
    // On success a transport is also constructed, so settings that parse must also pass the
    // transport constructor's own checks, such as the host check in badServerAddressStopsSetUp.
    void port()
    {
        QFETCH(QString, portText);
        QFETCH(QString, sslMode);
        QFETCH(int, port);
        QFETCH(QString, error);
        const SmtpSettings::Texts texts{QStringLiteral("127.0.0.1"), portText, sslMode, {}, {}, {}, {}};
        if (error.isEmpty()) {
            const SmtpSettings settings = SmtpSettings::fromTexts(texts);
            QCOMPARE(settings.port, port);
            SmtpTransport transport(settings);
        } else {
            QCOMPARE(errorText([&] { SmtpSettings::fromTexts(texts); }), error);
        }
    }

    void securityAndLogin_data()
    {
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<int>("security");
        // Only "None", "N" and the empty text give Plain, and only the exact "Use StartTLS" gives
        // StartTls. Any other text, including "use starttls" in lower case, gives ImplicitTls.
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
        QCOMPARE(int(SmtpSettings::securityFromText(sslMode)), security);
        // Only the login field is filled; the loop shows that "True", "TRUE", "yes" and the other
        // texts leave login off, and only the exact lower-case "true" turns it on.
        const auto loginFrom = [&](const QString& loginRequired) {
            return SmtpSettings::fromTexts({{}, {}, sslMode, loginRequired, {}, {}, {}}).login;
        };
        for (const char* text : {"True", "TRUE", "yes", "false", "", "N"})
            QVERIFY2(!loginFrom(QString::fromLatin1(text)), text);
        QVERIFY(loginFrom(QStringLiteral("true")));
    }

    // These settings bypass fromTexts, so the host is checked by the SmtpTransport constructor,
    // which throws QuorvelError for a host with a path or query part.
    void badServerAddressStopsSetUp()
    {
        SmtpSettings settings;
        settings.host = QStringLiteral("mail.example.com/evil?x");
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
        // Semicolons and commas both separate entries. Blanks around an entry are dropped, and so
        // is the empty entry after the trailing semicolon, which leaves three addresses.
        QTest::newRow("list") << " a@x.com; b+tag@y.org ,c@z.net;"
                              << QStringList{"a@x.com", "b+tag@y.org", "c@z.net"} << "";
        // A field with only separators and blanks yields no addresses, and the error names the
        // kind given as parse's second argument, here "recipient".
        QTest::newRow("empty") << " ; " << QStringList{} << "No recipient address given";
        QTest::newRow("no at") << "john" << QStringList{} << "'john' is not a valid e-mail address";
        QTest::newRow("blank inside")
            << "john smith@x.com" << QStringList{} << "'john smith@x.com' is not a valid e-mail address";
        QTest::newRow("display name")
            << "John <j@x.com>" << QStringList{} << "'John <j@x.com>' is not a valid e-mail address";
        QTest::newRow("double dot domain")
            << "j@x..com" << QStringList{} << "'j@x..com' is not a valid e-mail address";
        // The error quotes the first bad entry alone, "b@", not the whole field.
        QTest::newRow("second bad") << "a@x.com;b@" << QStringList{} << "'b@' is not a valid e-mail address";
        // A CR LF and a Bcc line inside the field make the whole field one invalid address, so no
        // extra header or recipient can come out of it.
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
        // fileNameOf splits on both backslash and slash, so Windows paths from the stored settings
        // work on Linux too. The type follows the extension regardless of case: .pdf and .txt map
        // to their types, anything else to application/octet-stream.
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
        QCOMPARE(MessageWriter::fileNameOf(path), fileName);
        QCOMPARE(MessageWriter::contentTypeFor(fileName), type);
    }

    void dateHeaderIgnoresLocale()
    {
        // A German default locale would give German day and month names if the writer used the
        // locale; the expected texts are English. The offsets show whole and half hours, +0800 and
        // -0330. The last line restores the C locale for the tests after this one.
        QLocale::setDefault(QLocale(QLocale::German));
        const QDateTime when(QDate(2025, 3, 4), QTime(9, 5, 7), QTimeZone(8 * 3600));
        QCOMPARE(MessageWriter::dateHeader(when), QByteArray("Tue, 4 Mar 2025 09:05:07 +0800"));
        const QDateTime west(QDate(2024, 12, 31), QTime(23, 0, 0), QTimeZone(-(3 * 3600 + 1800)));
        QCOMPARE(MessageWriter::dateHeader(west), QByteArray("Tue, 31 Dec 2024 23:00:00 -0330"));
        QLocale::setDefault(QLocale::c());
    }

    void headerLinesStayShortAndUnique()
    {
        MailMessage message = messageTo(kRecipient);
        // The subject is 300 unbroken characters, then words, then a CR LF and a Bcc line. The
        // body has 500 é and 200 '=' characters, which are long once encoded. Together they make
        // the writer fold or encode every line down to 76 characters.
        message.subject = QString(300, QLatin1Char('x')) + QStringLiteral(" ") +
                          QStringLiteral("Gaji bulan Mac ").repeated(20) +
                          QStringLiteral("\r\nBcc: evil@y.com");
        message.body = QString(500, QChar(0x00e9)) + QStringLiteral(" \n") + QString(200, QLatin1Char('='));
        const QByteArray content = MessageWriter::write(message).content;
        const QList<QByteArray> lines = content.split('\n');
        for (const QByteArray& line : lines) {
            // Each line produced by split('\n') must keep its CR; only the piece after the final
            // LF may be empty.
            QVERIFY2(line.endsWith('\r') || line.isEmpty(), line.constData());
            QVERIFY2(line.size() <= 77, line.constData()); // 76 characters and the CR
        }
        // The head ends at the first blank line; exactly one line starts with "Subject:", and no
        // line starts with "Bcc:", so the CR LF in the subject did not start a header of its own.
        const QByteArray head = content.left(content.indexOf("\r\n\r\n"));
        QCOMPARE(head.count("\r\nSubject:"), 1);
        QVERIFY(!head.contains("\nBcc:"));
        QVERIFY(head.startsWith("From: payroll@quorvel.example\r\n"));
        const QByteArray other = MessageWriter::write(message).content;
        // Cuts from "Message-ID: <" up to the LF. The CR stays in, which is why the expected
        // ending is ">\r". The two writes of one message must differ in ID, and the ID must end in
        // the sender's domain.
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
        // mode sets the server's TLS behaviour, and tls is whether the stored message says it
        // arrived under TLS. The "N" row shows that a missing SSL setting still sends in plain.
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
        if (login)
            settings = withLogin(settings, options);
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        QVERIFY(server.waitForMessages(1));
        const QJsonObject stored = server.messages().first();
        QCOMPARE(stored.value(QLatin1String("tls")).toBool(), tls);
        // The server records the user name it accepted; with no login the field reads as an empty
        // string.
        QCOMPARE(stored.value(QLatin1String("login")).toString(), login ? options.user : QString());
        QCOMPARE(stored.value(QLatin1String("envelope_from")).toString(), kSender);
    }

    void deliveredMessageReadsAsSent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("A0001_202503.pdf"));
        // The payload starts with a line holding only a dot, which on the wire would end the data
        // unless dot-stuffed. Then i * 7 % 256 for i below 4096 runs 16 times through every byte
        // value 0..255, since 7 shares no factor with 256.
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
        // The lone dot, the "..leading dots" line and the "From" line check dot-stuffing and line
        // handling. The trailing blanks and the 300-character line from "long line " times 30 must
        // survive encoding, since the body read back, with CR LF turned into LF, must equal it
        // exactly.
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
        // The To header joins the parsed list with ", ", while the envelope holds each address
        // separately.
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
        // The server reports the attachment's data in base64; decoded, it must equal the payload
        // byte for byte.
        QCOMPARE(QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1()), pdf);
    }

    void attachmentVariants_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("body");
        // A missing attachment file does not fail the send: the message goes out and the server
        // stores no attachment.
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
        // The CR LF pairs and the blank line in the subject would end the head early if written
        // raw. Here they become spaces, the subject reads as a single line, and the envelope keeps
        // only the one recipient.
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
    // A bad address is not thrown: send returns a failed result with code 0 and the parser's text.
    // refusalText has the form "Error #code, description Email# address".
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

        // The transport still works after the bad message, and the server holds only the good one,
        // so the bad message never reached it.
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
        // The server answers RCPT TO for this address with 550 5.1.1.
        options.refusedRecipients = {refusedAddress};
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, QStringLiteral("Use StartTLS"));
        settings = withLogin(settings, options);
        SmtpTransport transport(settings);

        const QStringList run{QStringLiteral("first@staff.example"), QStringLiteral("second@staff.example"),
                              refusedAddress, QStringLiteral("fourth@staff.example")};
        QList<SendResult> results;
        for (const QString& address : run)
            results.append(transport.send(messageTo(address)));

        QVERIFY(results.at(0).ok);
        QVERIFY(results.at(1).ok);
        QVERIFY(!results.at(2).ok);
        // A refused recipient is this employee's failure, not the relay's, so relayFailure stays
        // false and the run goes on with the next address.
        QVERIFY(!results.at(2).relayFailure);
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
        // Only three messages arrived, so stored index 2 is the fourth address of the run.
        QCOMPARE(recipient(2), run.at(3));
        // One connection (one STARTTLS, one login) carries the run, the refusal included.
        QCOMPARE(connection(0), connection(1));
        QCOMPARE(connection(2), connection(1));
        QCOMPARE(server.count(QStringLiteral("auth")), 1);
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
        settings.login = true;
        settings.user = options.user;
        settings.password = QStringLiteral("wrong-password");
        SmtpTransport transport(settings);

        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.refusalText(kRecipient),
                 QStringLiteral("Error #535, 5.7.8 Authentication credentials invalid Email# ") + kRecipient);
        // The description carries the server's reply text, not the password that was sent.
        QVERIFY(!result.description.contains(settings.password));
        QCOMPARE(server.messages().size(), 0);
        // A wrong password is the relay's problem, not this employee's: tried twice, then the run is told
        // to stop, before hundreds of failed logins lock the account.
        QVERIFY(result.relayFailure);
        QCOMPARE(server.count(QStringLiteral("auth")), 2);
    }

    void loginOnlyWhenExactlyTrue_data()
    {
        QTest::addColumn<QString>("loginRequired");
        // Capitalised "True" leaves login off, so the transport must not try AUTH, which this
        // server does not offer.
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
        settings = SmtpSettings::fromTexts({settings.host, QString::number(settings.port),
                                            QStringLiteral("None"), loginRequired, QStringLiteral("payroll"),
                                            QStringLiteral("secret"), kSender},
                                           settings);
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        QVERIFY(server.waitForMessages(1));
        // A null "login" field shows that no AUTH took place at all.
        QVERIFY(server.messages().first().value(QLatin1String("login")).isNull());
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("step"); // reached once per attempt
        // 60: certificate not trusted; 64: TLS required but not offered; 7: cannot connect.
        // (An implicit TLS connection counts at the server only once the handshake succeeded.)
        QTest::newRow("implicit TLS, untrusted") << "tls"
                                                 << "Dedicated Port" << false << 60L << "certificate"
                                                 << "";
        QTest::newRow("STARTTLS, untrusted") << "starttls"
                                             << "Use StartTLS" << false << 60L << "certificate"
                                             << "starttls";
        QTest::newRow("STARTTLS not offered") << "plain"
                                              << "Use StartTLS" << true << 64L << "STARTTLS"
                                              << "connect";
        QTest::newRow("TLS to a plain server") << "plain"
                                               << "Dedicated Port" << true << 35L << ""
                                               << "connect";
    }
    void transportFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, sslMode);
        QFETCH(bool, trusted);
        QFETCH(long, code);
        QFETCH(QString, description);
        QFETCH(QString, step);
        SmtpTestServer::Options options;
        options.mode = mode;
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server, sslMode);
        // Without caFile the transport is not pointed at the server's certificate, and the
        // handshake is expected to fail with 60.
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
        QVERIFY(result.relayFailure);
        // Each row reached its step twice: one attempt and one retry, before relayFailure is
        // reported.
        if (!step.isEmpty())
            QCOMPARE(server.count(step), 2);
    }

    void serverDown()
    {
        // The server lives only long enough to lend its port to the settings; reset() then shuts
        // it, so that port is left without a listener.
        std::optional<SmtpTestServer> server(std::in_place);
        const SmtpSettings settings = settingsFor(*server);
        server.reset();
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.code, 7L); // CURLE_COULDNT_CONNECT
        // The description names the port, so the person running it sees which relay setting
        // failed.
        QVERIFY2(result.description.contains(QStringLiteral("port %1").arg(settings.port)),
                 qPrintable(result.description));
        QVERIFY(result.relayFailure);
    }

    // --- Failing and slow relays ------------------------------------------------------------------

    void relayFailsTwice_data()
    {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("step"); // reached once per attempt
        // Without "@n" the fault hits each attempt, so after two attempts the server's own code is
        // reported with relayFailure.
        QTest::newRow("greeting 421") << QStringList{"greeting=421"} << 421L << "greeting";
        QTest::newRow("greeting 554") << QStringList{"greeting=554"} << 554L << "greeting";
        QTest::newRow("STARTTLS 454") << QStringList{"starttls=454"} << 454L << "starttls";
    }
    void relayFailsTwice()
    {
        QFETCH(QStringList, replies);
        QFETCH(long, code);
        QFETCH(QString, step);
        SmtpTestServer::Options options = faulty(replies);
        options.mode = QStringLiteral("starttls");
        SmtpTestServer server(options);
        SmtpTransport transport(settingsFor(server, QStringLiteral("Use StartTLS")));
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.code, code);
        QVERIFY(result.relayFailure);
        QCOMPARE(server.count(step), 2);
    }

    // The relay closes the connection or goes silent before it asked for the content: nothing of the
    // message arrived, so it goes again, once, on a new connection, and nobody hears of the first try.
    void lostBeforeTheContentIsSentAgain_data()
    {
        QTest::addColumn<SmtpTestServer::Options>("options");
        QTest::addColumn<QString>("step");
        // "@1" faults only the first attempt, so the retry on the second connection delivers and
        // the caller sees only success.
        QTest::newRow("421 to the greeting") << faulty({"greeting=421@1"}) << "greeting";
        QTest::newRow("421 to MAIL FROM") << faulty({"mail=421@1"}) << "mail";
        QTest::newRow("421 to RCPT TO") << faulty({"rcpt=421@1"}) << "rcpt";
        QTest::newRow("MAIL FROM never answered") << faulty({}, {"mail@1"}) << "mail";
        QTest::newRow("greeting never sent") << faulty({}, {"greeting@1"}) << "greeting";
        // The 354 asks for the content, but the relay is gone before a byte of it left.
        QTest::newRow("closed right after the 354") << faulty({}, {}, {}, {"data@1"}) << "data";
    }
    void lostBeforeTheContentIsSentAgain()
    {
        QFETCH(SmtpTestServer::Options, options);
        QFETCH(QString, step);
        SmtpTestServer server(options);
        SmtpTransport transport(quickSettingsFor(server));
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        QCOMPARE(server.count(step), 2);
        // One retry means two connections, two visits to the faulty step and one stored message.
        QCOMPARE(server.count(QStringLiteral("connect")), 2);
        QCOMPARE(server.messages().size(), 1);
    }

    void relayLimitsMessagesPerConnection_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("mailCommands");
        // Without the setting the relay's 421 to the third and fifth MAIL FROM costs a second try each.
        QTest::newRow("no limit set") << 0 << 7;
        QTest::newRow("limit set") << 2 << 5;
    }
    void relayLimitsMessagesPerConnection()
    {
        QFETCH(int, setting);
        QFETCH(int, mailCommands);
        SmtpTestServer::Options options;
        options.messagesPerConnection = 2;
        SmtpTestServer server(options);
        SmtpSettings settings = settingsFor(server);
        settings.maxMessagesPerConnection = setting;
        SmtpTransport transport(settings);
        QStringList run;
        for (int i = 1; i <= 5; ++i) {
            run.append(QStringLiteral("employee%1@staff.example").arg(i));
            const SendResult result = transport.send(messageTo(run.last()));
            QVERIFY2(result.ok, qPrintable(result.refusalText(run.last())));
        }
        QVERIFY(server.waitForMessages(5));
        const QList<QJsonObject> stored = server.messages();
        QCOMPARE(stored.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(recipientOf(stored.at(i)), run.at(i));
            // Either way the messages travel in pairs: indices 0 and 1 on connection 1, 2 and 3 on
            // 2, and 4 on 3.
            QCOMPARE(connectionOf(stored.at(i)), i / 2 + 1);
        }
        QCOMPARE(server.count(QStringLiteral("mail")), mailCommands);
    }

    void idleConnectionClosedByTheRelay()
    {
        SmtpTestServer::Options options;
        // The server closes a connection after 1 s without a command.
        options.idleCloseSeconds = 1;
        SmtpTestServer server(options);
        SmtpTransport transport(settingsFor(server));
        QVERIFY(transport.send(messageTo(QStringLiteral("first@staff.example"))).ok);
        // The relay says 421 and hangs up meanwhile.
        QVERIFY(server.waitForStep(QStringLiteral("closed"), 1, 10000));
        const SendResult second = transport.send(messageTo(QStringLiteral("second@staff.example")));
        QVERIFY2(second.ok, qPrintable(second.refusalText(QStringLiteral("second@staff.example"))));
        QVERIFY(server.waitForMessages(2));
        const QList<QJsonObject> stored = server.messages();
        QCOMPARE(stored.size(), 2);
        // The second message went over a new connection, since the first one was closed while it
        // sat idle.
        QCOMPARE(connectionOf(stored.at(1)), 2);
    }

    // Once the content went out the server may hold the message, whatever became of its answer: no
    // second attempt (a duplicate payslip). The connection is dropped, so that a late answer cannot be
    // read as the next employee's; the next message goes on a new one and gets its own answer. A message
    // the server answered (a 421 to its end) was not taken; one without an answer may have been.
    void contentSentIsNeverSentAgain_data()
    {
        QTest::addColumn<SmtpTestServer::Options>("options");
        QTest::addColumn<long>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("answerLost");
        const QString overdue = QStringLiteral("did not answer the end of the message within 1 s");
        QTest::newRow("421 to the end of data")
            << faulty({"data-end=421@1"}) << 421L
            << "4.3.2 Service not available, closing transmission channel" << false;
        // libcurl code 28 is its time-out; a stalled or late answer to the end of data past the 1
        // s reply time-out ends that way, and answerLost reports that the message may have been
        // taken.
        QTest::newRow("end of data never answered") << faulty({}, {"data-end@1"}) << 28L << overdue << true;
        QTest::newRow("end of data answered late")
            << faulty({}, {}, {"data-end=4@1"}) << 28L << overdue << true;
        SmtpTestServer::Options dropped;
        dropped.drops = QStringList{QStringLiteral("data-end@1")};
        // Code 56 is libcurl's receive error, for the connection closed where an answer was due.
        // The empty description matches any text, because endsWith("") is true.
        QTest::newRow("closed instead of answering the end of data") << dropped << 56L << "" << true;
    }
    void contentSentIsNeverSentAgain()
    {
        QFETCH(SmtpTestServer::Options, options);
        QFETCH(long, code);
        QFETCH(QString, description);
        QFETCH(bool, answerLost);
        SmtpTestServer server(options);
        SmtpTransport transport(quickSettingsFor(server));
        const SendResult first = transport.send(messageTo(QStringLiteral("first@staff.example")));
        QVERIFY(!first.ok);
        QVERIFY(!first.relayFailure);
        QCOMPARE(first.answerLost, answerLost);
        QCOMPARE(first.code, code);
        QVERIFY2(first.description.endsWith(description), qPrintable(first.description));
        // Only one MAIL FROM so far, so the first message was not tried again.
        QCOMPARE(server.count(QStringLiteral("mail")), 1);

        const SendResult second = transport.send(messageTo(QStringLiteral("second@staff.example")));
        QVERIFY2(second.ok, qPrintable(second.refusalText(QStringLiteral("second@staff.example"))));
        QVERIFY(server.waitForMessages(2));
        // The stored list holds both messages, the first included, and the second came on a
        // different connection from the first.
        const QList<QJsonObject> stored = server.messages(); // the first was stored before its answer
        QCOMPARE(stored.size(), 2);
        QCOMPARE(recipientOf(stored.at(1)), QStringLiteral("second@staff.example"));
        QVERIFY(connectionOf(stored.at(1)) != connectionOf(stored.at(0)));
        QCOMPARE(server.count(QStringLiteral("mail")), 2);
    }

    // A refusal, of the envelope (RSET follows) or at the end of the message, ends only that transaction:
    // the run goes on over the same connection, with its one STARTTLS and login, and each message arrives
    // exactly as written.
    void refusalsKeepTheConnection()
    {
        // Message 2: RCPT 550; 3: 554 at its end; 4: MAIL 451; 5: DATA 554; 6: 451 at its end.
        SmtpTestServer::Options options =
            faulty({"rcpt=550@2", "data-end=554@2", "mail=451@4", "data=554@3", "data-end=451@3"});
        options.mode = QStringLiteral("starttls");
        options.user = QStringLiteral("payroll");
        options.password = QStringLiteral("pw-1234");
        SmtpTestServer server(options);
        SmtpTransport transport(withLogin(settingsFor(server, QStringLiteral("Use StartTLS")), options));

        QList<WrittenMessage> run;
        QList<SendResult> results;
        for (int i = 1; i <= 7; ++i) {
            MailMessage message = messageTo(QStringLiteral("employee%1@staff.example").arg(i));
            message.body = QStringLiteral("Payslip %1\n.\n..a line that starts with a dot\n").arg(i);
            run.append(MessageWriter::write(message));
            // sendPrepared takes the already written message, so the exact bytes can be compared
            // with what the server received.
            results.append(transport.sendPrepared(run.last()));
        }
        // 0 stands for a delivered message.
        const QList<long> codes{0, 550, 554, 451, 554, 451, 0};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(results.at(i).ok, codes.at(i) == 0);
            QCOMPARE(results.at(i).code, codes.at(i));
            QVERIFY(!results.at(i).relayFailure);
            QVERIFY(!results.at(i).answerLost);
        }
        // One connect, STARTTLS and login for all seven messages; every message still got its own
        // MAIL FROM.
        QCOMPARE(server.count(QStringLiteral("connect")), 1);
        QCOMPARE(server.count(QStringLiteral("starttls")), 1);
        QCOMPARE(server.count(QStringLiteral("auth")), 1);
        QCOMPARE(server.count(QStringLiteral("mail")), 7);
        // The relay stores each message that reached its end before it answers, the refused ones too.
        const QList<int> ended{1, 3, 6, 7};
        QVERIFY(server.waitForMessages(int(ended.size())));
        const QList<QJsonObject> stored = server.messages();
        QCOMPARE(stored.size(), ended.size());
        for (int i = 0; i < ended.size(); ++i) {
            const WrittenMessage& written = run.at(ended.at(i) - 1);
            QCOMPARE(stored.at(i).value(QLatin1String("envelope_to")).toArray(),
                     QJsonArray({written.recipients.first()}));
            // rawMessage counts from 1. Equality with the written content shows that dot-stuffing
            // of the ".." lines was undone exactly.
            QCOMPARE(server.rawMessage(i + 1), written.content);
        }
    }

    // After a refusal the relay hangs up or goes silent: the next message goes on a new connection.
    void refusalThenTheRelayLeaves_data()
    {
        QTest::addColumn<SmtpTestServer::Options>("options");
        QTest::addColumn<long>("code");
        QTest::newRow("hangs up after refusing the content")
            << faulty({"data-end=554@1"}, {}, {}, {"data-end@1"}) << 554L;
        // The server goes silent at the second MAIL FROM, on the same connection; after the 1 s
        // reply time-out the transport moves to a new one.
        QTest::newRow("silent after refusing the content") << faulty({"data-end=554@1"}, {"mail@2"}) << 554L;
        QTest::newRow("hangs up after refusing a recipient")
            << faulty({"rcpt=550@1"}, {}, {}, {"rcpt@1"}) << 550L;
    }
    void refusalThenTheRelayLeaves()
    {
        QFETCH(SmtpTestServer::Options, options);
        QFETCH(long, code);
        SmtpTestServer server(options);
        SmtpTransport transport(quickSettingsFor(server));
        const SendResult refused = transport.send(messageTo(QStringLiteral("first@staff.example")));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.relayFailure);
        QCOMPARE(refused.code, code);

        const SendResult next = transport.send(messageTo(QStringLiteral("second@staff.example")));
        QVERIFY2(next.ok, qPrintable(next.refusalText(QStringLiteral("second@staff.example"))));
        // After a 550 to RCPT TO the first message never reached its content, so only the second
        // is stored. After a 554 at the end of data both are.
        QVERIFY(server.waitForMessages(code == 550 ? 1 : 2));
        const QJsonObject delivered = server.messages().last();
        QCOMPARE(recipientOf(delivered), QStringLiteral("second@staff.example"));
        // Whichever way the relay left, the delivered message came on connection 2.
        QCOMPARE(connectionOf(delivered), 2);
    }

    // The server refused the message itself and kept the connection: that refusal is the answer.
    void refusedMessageIsNotSentAgain_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<long>("code");
        // Temporary 4xx refusals are also final answers for that message: MAIL FROM is counted
        // once, and the next message still goes through.
        QTest::newRow("451 to RCPT TO") << "rcpt=451@1" << 451L;
        QTest::newRow("451 to MAIL FROM") << "mail=451@1" << 451L;
        QTest::newRow("554 to DATA") << "data=554@1" << 554L;
        QTest::newRow("554 to the end of data") << "data-end=554@1" << 554L;
    }
    void refusedMessageIsNotSentAgain()
    {
        QFETCH(QString, reply);
        QFETCH(long, code);
        SmtpTestServer server(faulty({reply}));
        SmtpTransport transport(settingsFor(server));
        const SendResult refused = transport.send(messageTo(QStringLiteral("first@staff.example")));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.relayFailure);
        QCOMPARE(refused.code, code);
        QCOMPARE(server.count(QStringLiteral("mail")), 1);
        QVERIFY(transport.send(messageTo(QStringLiteral("second@staff.example"))).ok);
    }

    void slowRelayDelivers_data()
    {
        QTest::addColumn<SmtpTestServer::Options>("options");
        QTest::addColumn<long>("replyTimeout");
        QTest::addColumn<long>("lowSpeedSeconds");
        // "any=0.4" delays every step by 0.4 s, so a STARTTLS set-up with login takes more than
        // the 1 s connect time-out. Each single step still stays under the 1 s reply time-out.
        SmtpTestServer::Options everyStep = faulty({}, {}, {"any=0.4"});
        everyStep.mode = QStringLiteral("starttls");
        everyStep.user = QStringLiteral("payroll");
        everyStep.password = QStringLiteral("pw-1234");
        // The connect time-out is 1 s (quickSettingsFor).
        QTest::newRow("greeting later than the connect time-out")
            << faulty({}, {}, {"greeting=2"}) << 3L << 30L;
        // The set-up takes longer than the connect time-out, the whole message several reply time-outs.
        QTest::newRow("every step late, STARTTLS and login") << everyStep << 1L << 30L;
        // libcurl's own low-speed check would also run while the server considers the message.
        QTest::newRow("end of data answered after the low-speed time")
            << faulty({}, {}, {"data-end=8"}) << 10L << 1L;
    }
    void slowRelayDelivers()
    {
        QFETCH(SmtpTestServer::Options, options);
        QFETCH(long, replyTimeout);
        QFETCH(long, lowSpeedSeconds);
        SmtpTestServer server(options);
        // The client's SSL mode follows the server's mode, so the STARTTLS row talks STARTTLS.
        SmtpSettings settings = quickSettingsFor(server, options.mode == QLatin1String("starttls")
                                                             ? QStringLiteral("Use StartTLS")
                                                             : QStringLiteral("None"));
        if (!options.user.isEmpty())
            settings = withLogin(settings, options);
        settings.replyTimeoutSeconds = replyTimeout;
        settings.lowSpeedSeconds = lowSpeedSeconds;
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY2(result.ok, qPrintable(result.refusalText(kRecipient)));
        // A single connect shows that slowness alone caused no retry.
        QCOMPARE(server.count(QStringLiteral("connect")), 1);
    }

    void overdueStepIsNamed_data()
    {
        QTest::addColumn<SmtpTestServer::Options>("options");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("description"); // %1: the server
        QTest::addColumn<bool>("relayFailure");
        QTest::newRow("greeting") << faulty({}, {"greeting"}) << "None"
                                  << "The SMTP server %1 did not send its greeting within 1 s" << true;
        // The server is in its default mode and stalls its greeting, so a client that starts with
        // a TLS handshake gets no answer to it.
        QTest::newRow("TLS handshake") << faulty({}, {"greeting"}) << "Dedicated Port"
                                       << "The TLS handshake with %1 did not finish within 1 s" << true;
        QTest::newRow("EHLO") << faulty({}, {"ehlo"}) << "None"
                              << "The SMTP server %1 did not answer EHLO within 1 s" << true;
        // A stalled MAIL FROM is this message's failure, not the relay's: relayFailure is false
        // there, and true for the set-up steps.
        QTest::newRow("MAIL FROM") << faulty({}, {"mail"}) << "None"
                                   << "The SMTP server %1 did not answer MAIL FROM within 1 s" << false;
    }
    void overdueStepIsNamed()
    {
        QFETCH(SmtpTestServer::Options, options);
        QFETCH(QString, sslMode);
        QFETCH(QString, description);
        QFETCH(bool, relayFailure);
        SmtpTestServer server(options);
        SmtpTransport transport(quickSettingsFor(server, sslMode));
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        QCOMPARE(result.code, 28L);
        QCOMPARE(result.description, description.arg(serverName(server)));
        QCOMPARE(result.relayFailure, relayFailure);
        // A stall before the content is tried once more on a new connection, and this one stalls
        // again: two connects.
        QCOMPARE(server.count(QStringLiteral("connect")), 2);
    }

    void connectTimesOut()
    {
        SilentPort silent;
        // Built directly rather than through fromTexts; only host, port, sender and the 1 s
        // connect time-out matter here.
        SmtpSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = silent.port();
        settings.sender = kSender;
        settings.connectTimeoutSeconds = 1;
        SmtpTransport transport(settings);
        const SendResult result = transport.send(messageTo(kRecipient));
        QVERIFY(!result.ok);
        // The connect never completes on the silent port, so libcurl's time-out code 28 follows,
        // with a text naming the connect step and its limit.
        QCOMPARE(result.code, 28L);
        QCOMPARE(result.description,
                 QStringLiteral("Connecting to 127.0.0.1:%1 timed out after 1 s").arg(silent.port()));
        QVERIFY(result.relayFailure);
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSmtpTransport)
#include "tst_SmtpTransport.moc"
