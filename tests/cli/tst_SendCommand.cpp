/*
 * Drives the send subcommand, together with the config, recipients and journal subcommands around
 * it, against a demo site and local SMTP test servers. It checks exit statuses, printed summaries
 * and what each relay actually stored. Most tests run CommandLineTool in-process through tool()
 * and send(), which set the password variable only around each call. Tests of locking, killing and
 * signals start the built binary as a child process through startSendProcess instead. useServer
 * writes the relay's host, port, StartTLS login and sender into the company settings, and by
 * default points the CA-file variable at the relay's certificate. init() builds a fresh demo site
 * before every test, and cleanup() clears that variable after it.
 */
#include "app/DemoPayroll.h"
#include "cli/CommandLineTool.h"
#include "cli/PasswordSource.h"
#include "cli/SendCommand.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "support/DemoSite.h"
#include "support/FileMode.h"
#include "support/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::cli;
using quorvel::test::DemoSite;
using quorvel::test::SmtpTestServer;

namespace {

// Result of one in-process run; status stays -1 until run() returns, and out and err collect the
// tool's two streams.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The login the test relays accept; useServer writes it into the company settings.
const QString kMailUser = QStringLiteral("payroll");
const QString kMailPassword = QStringLiteral("relay-secret");

QString email(int number)
{
    // Address of demo employee A-number, used to choose which recipients a relay refuses.
    return DemoPayroll::employee(QStringLiteral("A"), number).email;
}

SmtpTestServer::Options serverOptions(const QStringList& refused = {})
{
    // Every address in refused is rejected by the server; the tests expect an Error #550 line for
    // it.
    return SmtpTestServer::Options::starttlsWithLogin(kMailUser, kMailPassword, refused);
}

// A relay that takes connections (the system completes them) and never says a word.
class SilentRelay {
public:
    SilentRelay()
    {
        // The zeroed address has port 0, so the system picks a free loopback port, which
        // getsockname reads back below.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Any failing step ends the test program through qFatal. With a backlog of 8, the kernel
        // completes incoming connections although accept is never called, so a client connects but
        // never gets a greeting.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("no loopback socket for the silent relay");
        // sin_port is in network byte order.
        m_port = ntohs(address.sin_port);
    }
    ~SilentRelay() { ::close(m_fd); }
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    int port() const { return m_port; }
    // True once a client has connected.
    bool waitForClient(int timeoutMs)
    {
        // On a listening socket POLLIN means a completed connection is waiting in the backlog. It
        // is never accepted, so the client stays connected and unanswered.
        pollfd waiting{m_fd, POLLIN, 0};
        // poll returns 1 when ready, 0 on time-out and -1 on error; only 1 counts as a client.
        return ::poll(&waiting, 1, timeoutMs) == 1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

// quorvel-cli send: the dispatch run from the command line, against a real local SMTP server.
class TestSendCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Shared by all tests and removed with the test object; it holds listing PDFs and dry-run
    // folders.
    QTemporaryDir m_outDir;

    Run tool(const QStringList& arguments)
    {
        Run run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        CommandLineTool cli(out, err, QString());
        // --ini always comes first, before the subcommand and its options.
        run.status = cli.run(QStringList{QStringLiteral("--ini"), m_site->iniPath()} + arguments);
        return run;
    }

    Run send(const QStringList& options)
    {
        // Set only for this call and removed right after, so config calls made through tool() run
        // without it.
        qputenv(PasswordSource::environmentVariable, "admin123");
        const Run run =
            tool(QStringList{QStringLiteral("send"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                             QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--period"),
                             QStringLiteral("202612"), QStringLiteral("--cycle"), QStringLiteral("E")} +
                 options);
        qunsetenv(PasswordSource::environmentVariable);
        return run;
    }

    void configure(const QString& key, const QString& value)
    {
        // config set writes one key of the company settings. On failure, QVERIFY2 records the
        // tool's error and returns from this helper only.
        const Run set = tool({QStringLiteral("config"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                              QStringLiteral("set"), key, value});
        QVERIFY2(set.status == 0, qPrintable(set.err));
    }

    // The server's self-signed certificate is trusted through the variable unless told otherwise.
    void useServer(const SmtpTestServer& server, bool trustThroughVariable = true)
    {
        // Each key is written by its own config run, in this order.
        configure(QStringLiteral("SMTP"), server.host());
        configure(QStringLiteral("PORT"), QString::number(server.port()));
        configure(QStringLiteral("SSLMODE"), QStringLiteral("Use StartTLS"));
        configure(QStringLiteral("LOGINREQUIRED"), QStringLiteral("true"));
        configure(QStringLiteral("NAME"), kMailUser);
        configure(QStringLiteral("PWD"), kMailPassword);
        configure(QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example"));
        // With the variable left unset, trust comes from the CAFILE setting or the system store,
        // as the first test exercises.
        if (trustThroughVariable)
            qputenv(SendCommand::caFileVariable, server.certificateFile().toLocal8Bit());
    }

    QString settingsFile() const
    {
        // The settings file the config command writes for DEMO.
        // sendAllDeliversOneMessagePerRecipient compares it before and after a send.
        return QDir(m_site->installation().settings().configDir).filePath(QStringLiteral("quorvel_DEMO.ini"));
    }

    void execCompanySql(const QString& statement)
    {
        // Opens the company database directly, bypassing the tool, and runs one statement on it.
        const Installation installation = m_site->installation();
        data::Connection company;
        company.setPath(installation.companyPath(QStringLiteral("DEMO")));
        company.setTablePassword(installation.settings().tablePassword);
        company.connect();
        data::Query query(company);
        query.setSql({statement});
        query.execSql();
    }

    // quorvel-cli send in a process of its own, as a second workstation would run it.
    QProcess* startSendProcess(const QStringList& options)
    {
        // Parented to the test object; the tests wait for or kill it themselves.
        auto* process = new QProcess(this);
        // The password goes only into the child's environment; this process's environment stays
        // unchanged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(PasswordSource::environmentVariable),
                           QStringLiteral("admin123"));
        process->setProcessEnvironment(environment);
        // QUORVEL_CLI_PATH names the built command-line binary.
        process->start(QStringLiteral(QUORVEL_CLI_PATH),
                       QStringList{QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("send"),
                                   QStringLiteral("--company"), QStringLiteral("DEMO"),
                                   QStringLiteral("--user"), QStringLiteral("ADMIN"),
                                   QStringLiteral("--period"), QStringLiteral("202612"),
                                   QStringLiteral("--cycle"), QStringLiteral("E")} +
                           options);
        return process;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The journal's entries still in doubt, one "EMP_NO address" line each.
    QStringList inDoubt()
    {
        qputenv(PasswordSource::environmentVariable, "admin123");
        const Run run = tool({QStringLiteral("journal"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                              QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--in-doubt"),
                              QStringLiteral("--format"), QStringLiteral("json")});
        qunsetenv(PasswordSource::environmentVariable);
        // A failing journal call only logs a warning. The list is then built from whatever JSON
        // the run printed.
        if (run.status != 0)
            qWarning("journal --in-doubt: %s", qPrintable(run.err));
        QStringList lines;
        for (const QJsonValue& entry : QJsonDocument::fromJson(run.out.toUtf8()).array())
            lines << entry[QLatin1String("emp_no")].toString() + QLatin1Char(' ') +
                         entry[QLatin1String("address")].toString();
        return lines;
    }

    // The addresses of the messages the relays stored, each as often as it came.
    static QStringList addressees(std::initializer_list<const SmtpTestServer*> servers)
    {
        QStringList to;
        for (const SmtpTestServer* server : servers)
            for (const QJsonObject& message : server->messages())
                to << message.value(QStringLiteral("to")).toString();
        // Sorting makes lists from several relays comparable regardless of arrival order.
        // Duplicates are kept, so a double delivery shows up in a comparison.
        to.sort();
        return to;
    }

    // Every address of the recipient list once.
    QStringList everyRecipient()
    {
        qputenv(PasswordSource::environmentVariable, "admin123");
        const Run run = tool({QStringLiteral("recipients"), QStringLiteral("--company"),
                              QStringLiteral("DEMO"), QStringLiteral("--user"), QStringLiteral("ADMIN"),
                              QStringLiteral("--period"), QStringLiteral("202612"), QStringLiteral("--cycle"),
                              QStringLiteral("E"), QStringLiteral("--format"), QStringLiteral("json")});
        qunsetenv(PasswordSource::environmentVariable);
        QStringList to;
        for (const QJsonValue& row : QJsonDocument::fromJson(run.out.toUtf8()).array())
            to << row[QLatin1String("email")].toString();
        // An address shared by several rows counts once, matching a delivery of one message per
        // address.
        to.removeDuplicates();
        to.sort();
        return to;
    }

private Q_SLOTS:
    // A fresh site per test, so marks, journal entries and settings from one test never reach the
    // next.
    void init() { m_site = std::make_unique<DemoSite>(); }
    // Keeps a CA variable set by one test from overriding the CAFILE setting in the next.
    void cleanup() { qunsetenv(SendCommand::caFileVariable); }

    // A company's relay with its own certificate is trusted through the CAFILE setting, as the desktop
    // program does; the variable, when set, overrides the setting either way.
    void relayCertificateComesFromTheSettingUnlessTheVariableIsSet_data()
    {
        QTest::addColumn<QString>("setting");  // "relay": the relay's certificate, "other": another one
        QTest::addColumn<QString>("variable"); // the same, or "unset"
        QTest::addColumn<bool>("delivered");
        QTest::newRow("setting alone") << "relay"
                                       << "unset" << true;
        QTest::newRow("neither: the system store refuses the relay") << ""
                                                                     << "unset" << false;
        QTest::newRow("variable over a wrong setting") << "other"
                                                       << "relay" << true;
        QTest::newRow("variable over a right setting") << "relay"
                                                       << "other" << false;
    }
    void relayCertificateComesFromTheSettingUnlessTheVariableIsSet()
    {
        QFETCH(QString, setting);
        QFETCH(QString, variable);
        QFETCH(bool, delivered);
        SmtpTestServer server(serverOptions());
        SmtpTestServer otherRelay(serverOptions());
        // Maps "relay" to this relay's certificate, "other" to the second server's, and anything
        // else to an empty path.
        const auto certificate = [&](const QString& which) {
            return which == QLatin1String("relay")   ? server.certificateFile()
                   : which == QLatin1String("other") ? otherRelay.certificateFile()
                                                     : QString();
        };
        // false, so only the CAFILE setting and the explicit variable below decide trust.
        useServer(server, false);
        configure(QStringLiteral("CAFILE"), certificate(setting));
        if (variable != QLatin1String("unset"))
            qputenv(SendCommand::caFileVariable, certificate(variable).toLocal8Bit());

        const Run run = send({QStringLiteral("--emp"), QStringLiteral("A-0001")});
        if (delivered) {
            QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
            QVERIFY(server.waitForMessages(1));
        } else {
            // A refused certificate must fail the run and leave the relay with nothing stored.
            QVERIFY2(run.status != 0, qPrintable(run.out + run.err));
            QVERIFY(server.messages().isEmpty());
        }
    }

    void sendAllDeliversOneMessagePerRecipient()
    {
        SmtpTestServer server(serverOptions());
        useServer(server);
        // Unprotected payslips: no blank-password question, so everyone selected goes out.
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));
        // Snapshot of the settings file, taken after all configuration and before the send.
        const QByteArray settingsBefore = contents(settingsFile());

        qputenv(PasswordSource::environmentVariable, "admin123");
        const Run listed =
            tool({QStringLiteral("recipients"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                  QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--period"),
                  QStringLiteral("202612"), QStringLiteral("--cycle"), QStringLiteral("E")});
        // The count comes from the text listing's final "N recipient(s)" line; the send summary
        // must report exactly that many sent.
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("(\\d+) recipient\\(s\\)")).match(listed.out);
        QVERIFY2(count.hasMatch(), qPrintable(listed.out + listed.err));
        const int recipients = count.captured(1).toInt();
        QVERIFY(recipients > 10);

        const Run run = send({QStringLiteral("--all")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("%1 sent, 0 not sent").arg(recipients)),
                 qPrintable(run.out));
        // A longer 30 s wait, because the whole list goes out.
        QVERIFY(server.waitForMessages(recipients, 30000));
        // As many distinct addressees as recipients shows that each listed address received a
        // message.
        QSet<QString> addressees;
        for (const QJsonObject& message : server.messages()) {
            addressees << message.value(QStringLiteral("to")).toString();
            // Each message carries exactly one attachment, the payslip.
            QCOMPARE(message.value(QStringLiteral("attachments")).toArray().size(), 1);
        }
        QCOMPARE(addressees.size(), recipients);
        QVERIFY(addressees.contains(email(1)));
        // The printed listing names the employees who were sent.
        QVERIFY(run.out.contains(QStringLiteral("A-0001")));
        // The command line never writes the settings back after a run.
        QCOMPARE(contents(settingsFile()), settingsBefore);
    }

    void refusedRecipientExitsThreeAndIsNotListed()
    {
        // This relay refuses employee 2's address.
        SmtpTestServer server(serverOptions({email(2)}));
        useServer(server);
        const QString listing = m_outDir.filePath(QStringLiteral("listing.pdf"));

        const Run run = send({QStringLiteral("--emp"), QStringLiteral("A-0001"), QStringLiteral("--emp"),
                              QStringLiteral("A-0002"), QStringLiteral("--listing"), listing});
        // Exit 3: the run finished, but someone was not sent.
        QVERIFY2(run.status == 3, qPrintable(run.out + run.err));
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().size(), 1);
        // One line, naming the employee.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("A-0002: Error #550, ")), qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("1 sent, 1 not sent (1 refused:")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("A-0001")));
        // The refused employee is left out of the printed listing.
        QVERIFY(!run.out.contains(QStringLiteral("A-0002")));
        // The listing file is still written as a PDF when someone was refused.
        QVERIFY(contents(listing).startsWith("%PDF"));
    }

    void dryRunWritesMessagesAndMarksNobody()
    {
        configure(QStringLiteral("SMTP"), QStringLiteral("127.0.0.1"));
        // Nothing listens on port 1: the dry run must not connect.
        configure(QStringLiteral("PORT"), QStringLiteral("1"));
        configure(QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example"));
        const QString folder = m_outDir.filePath(QStringLiteral("eml"));

        // The employees are given in reverse order; the files are named by employee number.
        const Run run = send({QStringLiteral("--emp"), QStringLiteral("A-0002"), QStringLiteral("--emp"),
                              QStringLiteral("A-0001"), QStringLiteral("--dry-run"), folder});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        // entryList sorts by name by default, so this order holds whatever order --emp gave.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files),
                 (QStringList{QStringLiteral("A-0001.eml"), QStringLiteral("A-0002.eml")}));
        QVERIFY(contents(QDir(folder).filePath(QStringLiteral("A-0001.eml"))).contains(email(1).toLatin1()));
        // The messages carry the payslips: the folder made for them is its owner's only, like the files.
        QCOMPARE(test::fileMode(folder), 0700);
        QCOMPARE(test::fileMode(QDir(folder).filePath(QStringLiteral("A-0001.eml"))), 0600);
        // The summary says "written to" instead of sent.
        QVERIFY2(run.out.contains(QStringLiteral("2 written to")), qPrintable(run.out));
        // Nobody recorded as sent: the listing has no employee.
        QVERIFY(!run.out.contains(QStringLiteral("A-0001")));
    }

    void noticesSendThePasswordFile()
    {
        SmtpTestServer server(serverOptions());
        useServer(server);
        // A-0004's password is blank: a password run always asks, and without a terminal it skips.
        const Run run = send({QStringLiteral("--notices"), QStringLiteral("--emp"), QStringLiteral("A-0001"),
                              QStringLiteral("--emp"), QStringLiteral("A-0004")});
        // Exit 3 because A-0004 was skipped, not sent.
        QVERIFY2(run.status == 3, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("1 skipped for a blank password")), qPrintable(run.out));
        QVERIFY(server.waitForMessages(1));
        const QList<QJsonObject> messages = server.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().value(QStringLiteral("to")).toString(), email(1));
        const QJsonArray attachments = messages.first().value(QStringLiteral("attachments")).toArray();
        QCOMPARE(attachments.size(), 1);
        // A notices run attaches the password text file instead of a payslip.
        QCOMPARE(attachments.first().toObject().value(QStringLiteral("filename")).toString(),
                 QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT"));
        // The attachment arrives base64-encoded; decoded, it must contain employee 1's password.
        const QByteArray notice = QByteArray::fromBase64(
            attachments.first().toObject().value(QStringLiteral("data")).toString().toLatin1());
        QVERIFY(notice.contains(DemoPayroll::employee(QStringLiteral("A"), 1).password.toLatin1()));
    }

    void summariesCountThisRunsMessagesOnly()
    {
        // This relay refuses employee 5's address.
        SmtpTestServer server(serverOptions({email(5)}));
        useServer(server);
        // An earlier run left marks for A-0001 and A-0002.
        QCOMPARE(send({QStringLiteral("--notices"), QStringLiteral("--emp"), QStringLiteral("A-0001"),
                       QStringLiteral("--emp"), QStringLiteral("A-0002")})
                     .status,
                 0);
        // The e-leave run logs in with the user's mail profile; it keeps the earlier marks.
        execCompanySql(
            QStringLiteral("update EMAILPROFILE set PWD='%1' where USERID='ADMIN'").arg(kMailPassword));

        const Run eleave =
            send({QStringLiteral("--eleave"), QStringLiteral("--emp"), QStringLiteral("A-0005")});

        // The summary counts only this run's one refused message, none of the earlier run's two.
        QVERIFY2(eleave.status == 3, qPrintable(eleave.out + eleave.err));
        QVERIFY2(eleave.out.contains(QStringLiteral("0 sent, 1 not sent (1 refused:")),
                 qPrintable(eleave.out));
        QVERIFY(eleave.err.startsWith(QStringLiteral("A-0005: Error #550")));
    }

    void aRunThatStopsSaysWhatWasSent()
    {
        SmtpTestServer server(serverOptions());
        useServer(server);
        // A wrong relay password makes the login fail when sending starts.
        configure(QStringLiteral("PWD"), QStringLiteral("not-the-password"));

        // Without the check before the run, which would find the refused login first.
        const Run run = send({QStringLiteral("--no-check"), QStringLiteral("--emp"), QStringLiteral("A-0001"),
                              QStringLiteral("--emp"), QStringLiteral("A-0002")});

        // Exit 1 for a run that stopped, as opposed to 3 for one that finished with someone not
        // sent.
        QVERIFY2(run.status == 1, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("0 sent, 2 not sent (the run stopped early)")),
                 qPrintable(run.out));
        // The server failure is reported once, not once per employee.
        QCOMPARE(run.err.count(QStringLiteral("The mail server cannot be used")), 1);
        // Error #535 is the SMTP reply for a failed authentication.
        QVERIFY2(run.err.contains(QStringLiteral("Error #535")), qPrintable(run.err));
    }

    void aDryRunErasesNoMarks()
    {
        SmtpTestServer server(serverOptions());
        useServer(server);
        // A real run that records A-0001 as sent.
        QCOMPARE(send({QStringLiteral("--emp"), QStringLiteral("A-0001")}).status, 0);

        const Run dry = send({QStringLiteral("--emp"), QStringLiteral("A-0002"), QStringLiteral("--dry-run"),
                              m_outDir.filePath(QStringLiteral("dry"))});

        QVERIFY2(dry.status == 0, qPrintable(dry.out + dry.err));
        // The listing still shows the real run's employee.
        QVERIFY2(dry.out.contains(QStringLiteral("A-0001")), qPrintable(dry.out));
        // A-0002 was only written to the dry-run folder, so it is not listed as sent.
        QVERIFY(!dry.out.contains(QStringLiteral("A-0002")));
    }

    void aSecondSendForTheSameUserIsRefusedUntilTheFirstEnds()
    {
        // A relay that takes the connection and never says a word holds the first run in its greeting.
        SilentRelay silent;
        // Only host, port, sender and PDF setting are configured; the silent relay never reaches a
        // login.
        configure(QStringLiteral("SMTP"), QStringLiteral("127.0.0.1"));
        configure(QStringLiteral("PORT"), QString::number(silent.port()));
        configure(QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example"));
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));

        QProcess* first = startSendProcess({QStringLiteral("--emp"), QStringLiteral("A-0001")});
        QVERIFY(first->waitForStarted());
        // Connected: it holds the lock by then.
        QVERIFY(silent.waitForClient(30000));

        // In-process, same user and company as the child process.
        const Run second = send({QStringLiteral("--emp"), QStringLiteral("A-0002")});
        QVERIFY2(second.status == 1, qPrintable(second.out + second.err));
        QVERIFY2(
            second.err.contains(QStringLiteral("Another dispatch run for user ADMIN of company DEMO is in "
                                               "progress (user ADMIN, process ")),
            qPrintable(second.err));
        // The message names the first run's process id.
        QVERIFY2(second.err.contains(QStringLiteral("process %1 on ").arg(first->processId())),
                 qPrintable(second.err));

        // The first run dies without a word; the lock goes with its process.
        ::kill(pid_t(first->processId()), SIGKILL);
        // Waits until the killed process is gone before the lock is tried again.
        QVERIFY(first->waitForFinished());
        // A real relay now; the third run must get the lock the killed run held and deliver.
        SmtpTestServer server(serverOptions());
        useServer(server);
        const Run third = send({QStringLiteral("--emp"), QStringLiteral("A-0002")});
        QVERIFY2(third.status == 0, qPrintable(third.out + third.err));
        QVERIFY(server.waitForMessages(1));
    }

    // A run killed while the relay holds a message it has stored: that message is in doubt, the next
    // `--unsent` leaves it out and says so, and no employee gets a payslip twice.
    void aKilledRunNeverMailsAnyoneTwice()
    {
        // The relay stores the fifth message and then withholds its reply, so the killed run never
        // learns of it.
        SmtpTestServer::Options stalling = serverOptions();
        stalling.stalls = {QStringLiteral("data-end@5")};
        SmtpTestServer first(stalling);
        useServer(first);
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));
        QProcess* run = startSendProcess({QStringLiteral("--all")});
        // Waits until the fifth message is stored before killing the run.
        QVERIFY(first.waitForMessages(5, 60000));
        ::kill(pid_t(run->processId()), SIGKILL);
        QVERIFY(run->waitForFinished());
        // Index 4 is the fifth stored message, the one held without a reply.
        const QString held = first.messages().at(4).value(QStringLiteral("to")).toString();

        // In doubt: the held message, and at most one answered but not yet recorded and one queued behind.
        const QStringList doubts = inDoubt();
        QStringList doubtful;
        QStringList doubtfulAddresses;
        for (const QString& doubt : doubts) {
            doubtful << doubt.section(QLatin1Char(' '), 0, 0);
            doubtfulAddresses << doubt.section(QLatin1Char(' '), 1);
        }
        // At most two entries in doubt, and the held address is among them.
        QVERIFY2(doubts.size() <= 2 && doubtfulAddresses.contains(held),
                 qPrintable(held + QStringLiteral(" held; in doubt: ") + doubts.join(u',')));

        // A second relay, so the rest of the run can be told apart from what the first one stored.
        SmtpTestServer second(serverOptions());
        useServer(second);
        const Run rest = send({QStringLiteral("--all"), QStringLiteral("--unsent")});
        QVERIFY2(rest.status == 0, qPrintable(rest.out + rest.err));
        // The summary names the numbers in doubt, joined by ", " in the journal's order.
        QVERIFY2(
            rest.out.contains(QStringLiteral(" in doubt (the run stopped while their payslips were being "
                                             "handed to the relay): %1; `journal --in-doubt` lists them")
                                  .arg(doubtful.join(QStringLiteral(", ")))),
            qPrintable(rest.out));
        // Nobody twice; everyone once but those in doubt that the first relay does not have.
        const QStringList firstHas = addressees({&first});
        // Everyone is expected once, except doubts the first relay lacks. Doubts the first relay
        // has are left in, since the first relay already holds them once.
        QStringList expected = everyRecipient();
        int doubtsFirstHas = 0;
        for (const QString& address : std::as_const(doubtfulAddresses)) {
            if (firstHas.contains(address))
                ++doubtsFirstHas;
            else
                expected.removeOne(address);
        }
        // Both relays together, sorted, must match that list.
        QCOMPARE(addressees({&first, &second}), expected);

        // Told that they have nothing after all, the office sends them once more; the doubt is settled.
        const Run again =
            send({QStringLiteral("--all"), QStringLiteral("--unsent"), QStringLiteral("--include-in-doubt")});
        QVERIFY2(again.status == 0, qPrintable(again.out + again.err));
        // The second relay now has everyone except the five the first stored, plus another copy
        // for each doubt the first holds. E.g. 20 recipients, two doubts of which the first has
        // one: 20 - 5 + 1 = 16.
        QCOMPARE(second.messages().size(), int(everyRecipient().size()) - 5 + doubtsFirstHas);
        // After --include-in-doubt, each address that was in doubt has a message on the second
        // relay.
        for (const QString& address : std::as_const(doubtfulAddresses))
            QVERIFY(addressees({&second}).contains(address));
        // The resend settles the doubt, so the journal lists nobody.
        QCOMPARE(inDoubt(), QStringList());
    }

    // SIGTERM, SIGINT and SIGHUP end a run as "Terminate processing ?" answered Yes would: the message the
    // relay has is recorded, the summary printed, exit status 1; nothing is in doubt and the rest goes once.
    void aSignalEndsTheRunInGoodOrder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
        QTest::newRow("SIGHUP") << int(SIGHUP) << QStringLiteral("SIGHUP");
    }
    void aSignalEndsTheRunInGoodOrder()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        SmtpTestServer::Options slow = serverOptions();
        // The relay thinks about the fourth message for a while: the signal comes meanwhile.
        slow.delays = {QStringLiteral("data-end=3@4")};
        SmtpTestServer server(slow);
        useServer(server);
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));
        QProcess* run = startSendProcess({QStringLiteral("--all")});
        // Four messages stored; the run now waits for the delayed fourth reply while the signal
        // arrives.
        QVERIFY(server.waitForMessages(4, 60000));
        ::kill(pid_t(run->processId()), signal);
        QVERIFY(run->waitForFinished(60000));

        const QString out = QString::fromUtf8(run->readAllStandardOutput());
        // NormalExit: the run handled the signal and exited, instead of being ended by it.
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QVERIFY2(run->exitCode() == 1, qPrintable(out + QString::fromUtf8(run->readAllStandardError())));
        const QRegularExpressionMatch summary =
            QRegularExpression(
                QStringLiteral("(\\d+) sent, (\\d+) not sent \\(the run was stopped by %1\\)").arg(name))
                .match(out);
        QVERIFY2(summary.hasMatch(), qPrintable(out));
        // What the relay has is exactly what the run counted and recorded.
        QCOMPARE(summary.captured(1).toInt(), server.messages().size());
        QCOMPARE(inDoubt(), QStringList());

        // --unsent sends only those not yet recorded.
        const Run rest = send({QStringLiteral("--all"), QStringLiteral("--unsent")});
        QVERIFY2(rest.status == 0, qPrintable(rest.out + rest.err));
        // Across both runs each recipient has exactly one message on the same relay.
        QCOMPARE(addressees({&server}), everyRecipient());
    }

    // A second signal does not wait for the relay's answer: the process ends at once.
    void aSecondSignalEndsTheProcessAtOnce()
    {
        SmtpTestServer::Options stalling = serverOptions();
        // The relay stores the third message and withholds its reply.
        stalling.stalls = {QStringLiteral("data-end@3")};
        SmtpTestServer server(stalling);
        useServer(server);
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));
        QProcess* run = startSendProcess({QStringLiteral("--all")});
        QVERIFY(server.waitForMessages(3, 60000));
        ::kill(pid_t(run->processId()), SIGTERM);
        // Once the first is taken in (two sent at once may arrive as one):
        run->setReadChannel(QProcess::StandardError);
        QByteArray said;
        while (!said.contains("a second signal ends it at once") && run->waitForReadyRead(30000))
            said += run->readAllStandardError();
        QVERIFY2(said.contains("SIGTERM: the run stops once the mail server has answered"), said.constData());
        ::kill(pid_t(run->processId()), SIGTERM);
        // Well within the relay's 60 s reply time-out the first signal alone would wait for.
        QVERIFY(run->waitForFinished(30000));
        // CrashExit: this time the signal itself ended the process.
        QCOMPARE(run->exitStatus(), QProcess::CrashExit);
        QVERIFY(!inDoubt().isEmpty()); // the message the relay holds, at least
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("options");
        // No employee, no --all and no query: nobody chosen.
        QTest::newRow("nobody chosen") << QStringList{};
        QTest::newRow("query and all")
            << QStringList{QStringLiteral("--query"), QStringLiteral("ALL"), QStringLiteral("--all")};
        QTest::newRow("notices and eleave")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--notices"), QStringLiteral("--eleave")};
        QTest::newRow("blank-password value") << QStringList{
            QStringLiteral("--all"), QStringLiteral("--blank-password"), QStringLiteral("maybe")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--all"), QStringLiteral("--everyone")};
        QTest::newRow("in doubt without unsent")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--include-in-doubt")};
        QTest::newRow("test to everyone") << QStringList{QStringLiteral("--all"), QStringLiteral("--test-to"),
                                                         QStringLiteral("me@demo.example")};
        QTest::newRow("test to two") << QStringList{
            QStringLiteral("--emp"),  QStringLiteral("A-0001"),    QStringLiteral("--emp"),
            QStringLiteral("A-0002"), QStringLiteral("--test-to"), QStringLiteral("me@demo.example")};
    }
    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, options);
        const Run run = send(options);
        QCOMPARE(run.status, 2);
        // A rejected call must print no send summary.
        QVERIFY(run.out.isEmpty() || !run.out.contains(QStringLiteral(" sent, ")));
    }
};

QTEST_MAIN(TestSendCommand)
#include "tst_SendCommand.moc"
