// QUORVEL_NEEDS_POSTGRES
#include "app/DemoPayroll.h"
#include "cli/OutputFormat.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressBar.h"
#include "cli/SendCommand.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "support/DemoSite.h"
#include "support/MailStoreFixture.h"
#include "support/SmtpTestServer.h"
#include "support/cli/ToolRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <csignal>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using quorvel::test::SmtpTestServer;
using Run = quorvel::test::ToolRun;

namespace {

// The user and password the test relay demands; useServer stores the same pair in the company
// settings through config.
const QString kMailUser = QStringLiteral("payroll");
const QString kMailPassword = QStringLiteral("relay-secret");

// The address DemoPayroll gives employee number in group A; the tests compare message recipients
// with it.
QString email(int number)
{
    return DemoPayroll::employee(QStringLiteral("A"), number).email;
}

// A relay that requires StartTLS and login with kMailUser/kMailPassword. The stalls list is handed
// to the server unchanged.
SmtpTestServer::Options relayOptions(const QStringList& stalls = {})
{
    SmtpTestServer::Options options = SmtpTestServer::Options::starttlsWithLogin(kMailUser, kMailPassword);
    options.stalls = stalls;
    return options;
}

QStringList loginOptions()
{
    // The log-in options every command here except config needs: company DEMO, user ADMIN, period
    // 202612, cycle E.
    return {QStringLiteral("--company"), QStringLiteral("DEMO"),     QStringLiteral("--user"),
            QStringLiteral("ADMIN"),     QStringLiteral("--period"), QStringLiteral("202612"),
            QStringLiteral("--cycle"),   QStringLiteral("E")};
}

// Builds one --emp option per number: for example {1, 2} gives --emp with the first employee's
// number, then --emp with the second's, in the order given.
QStringList emps(std::initializer_list<int> numbers)
{
    QStringList options;
    for (int number : numbers)
        options << QStringLiteral("--emp") << DemoPayroll::employee(QStringLiteral("A"), number).empNo;
    return options;
}

// Collects the distinct "to" values from index from on. Because a set drops repeats, a size
// smaller than the message count means someone got mail twice.
QSet<QString> recipientsOf(const QList<QJsonObject>& messages, qsizetype from = 0)
{
    QSet<QString> to;
    for (qsizetype i = from; i < messages.size(); ++i)
        to << messages.at(i).value(QStringLiteral("to")).toString();
    return to;
}

// Gives each data-driven test two rows; the bool goes to DemoSite, false for a SQLCipher site and
// true for a PostgreSQL one.
void addEngines()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("SQLCipher") << false;
    QTest::newRow("PostgreSQL") << true;
}

} // namespace

// The send journal from the command line: journal, send --unsent, send --test-to and check, on both
// engines, against a real local SMTP server.
class TestJournalCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

    Run tool(const QString& command, const QStringList& options, bool withLogin = true)
    {
        // The PasswordVariable object lives until runTool returns. withLogin is false for config,
        // which takes only --company.
        const PasswordVariable password(QStringLiteral("admin123"));
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath(), command} +
                       (withLogin ? loginOptions() : QStringList()) + options);
    }

    void configure(const QString& key, const QString& value)
    {
        const Run set = tool(
            QStringLiteral("config"),
            {QStringLiteral("--company"), QStringLiteral("DEMO"), QStringLiteral("set"), key, value}, false);
        // A failed QVERIFY2 inside this helper returns only from the helper and marks the test
        // failed; the caller's later steps still run.
        QVERIFY2(set.status == 0, qPrintable(set.err));
    }

    void useServer(const SmtpTestServer& server)
    {
        // Points the company at the test server: its host and port, StartTLS, login with the
        // relay's pair, a sender address and unprotected payslips.
        configure(QStringLiteral("SMTP"), server.host());
        configure(QStringLiteral("PORT"), QString::number(server.port()));
        configure(QStringLiteral("SSLMODE"), QStringLiteral("Use StartTLS"));
        configure(QStringLiteral("LOGINREQUIRED"), QStringLiteral("true"));
        configure(QStringLiteral("NAME"), kMailUser);
        configure(QStringLiteral("PWD"), kMailPassword);
        configure(QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example"));
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO"));
        // The tool runs as a child process, so exporting the server's certificate file through
        // SendCommand::caFileVariable lets it trust the test server. cleanup removes the variable
        // again.
        qputenv(cli::SendCommand::caFileVariable, server.certificateFile().toLocal8Bit());
    }

    QList<QJsonObject> journal(const QStringList& options = {})
    {
        // A failing journal run only logs a warning. Its output then usually parses to no array,
        // so callers get an empty list and the mismatch shows in their own checks.
        const Run run = tool(QStringLiteral("journal"),
                             QStringList{QStringLiteral("--format"), QStringLiteral("json")} + options);
        if (run.status != 0)
            qWarning("journal: %s", qPrintable(run.err));
        QList<QJsonObject> entries;
        for (const QJsonValue& value : QJsonDocument::fromJson(run.out.toUtf8()).array())
            entries << value.toObject();
        return entries;
    }

private Q_SLOTS:
    // Runs after each test: removes the certificate variable so it does not leak into the next
    // test, and destroys the site.
    void cleanup()
    {
        qunsetenv(cli::SendCommand::caFileVariable);
        m_site.reset();
    }

    void aKilledRunIsFinishedByUnsent_data() { addEngines(); }
    void aKilledRunIsFinishedByUnsent()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer);
        // The relay takes two messages, then never answers the end of the third.
        SmtpTestServer server(relayOptions({QStringLiteral("data-end@3")}));
        useServer(server);
        const QStringList selection = emps({1, 2, 5, 7, 8});

        // Started as a raw QProcess so the run can be killed mid-send. tool cannot be used here,
        // so the password goes into the child's environment under PasswordSource's variable.
        QProcess first;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(cli::PasswordSource::environmentVariable),
                           QStringLiteral("admin123"));
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(QUORVEL_CLI_PATH),
                    QStringList{QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("send")} +
                        loginOptions() + selection);
        QVERIFY(first.waitForStarted());
        // Waits until the third message has reached the relay, which is the one it holds without
        // answering.
        QVERIFY(server.waitForMessages(3, 60000));
        // The run records the answers it has at most a moment after they came: while the relay holds the
        // third message they reach the database, and the kill then loses none of them.
        const auto withOutcome = [](const QList<QJsonObject>& entries, const QString& outcome) {
            QStringList employees;
            for (const QJsonObject& entry : entries)
                if (entry.value(QStringLiteral("outcome")).toString() == outcome)
                    employees << entry.value(QStringLiteral("emp_no")).toString();
            return employees;
        };
        // Polls the journal for up to 10 s until exactly A-0001 and A-0002 show as accepted; only
        // then is the kill safe to judge.
        QTRY_COMPARE_WITH_TIMEOUT(withOutcome(journal(), QStringLiteral("accepted")),
                                  (QStringList{QStringLiteral("A-0001"), QStringLiteral("A-0002")}), 10000);
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished());

        // What the journal holds survived the crash: the two accepted, with the relay's queue ids, and the
        // third, which the relay has but never answered, in doubt (and at most the one queued behind it).
        const QList<QJsonObject> before = journal();
        // Each accepted entry must carry the relay's queue id starting with 'Q', a size above 1000
        // bytes and a 64-character sha256, which is a SHA-256 digest in hex.
        for (const QJsonObject& entry : before) {
            if (entry.value(QStringLiteral("outcome")).toString() != QLatin1String("accepted"))
                continue;
            QVERIFY(entry.value(QStringLiteral("queue_id")).toString().startsWith(QLatin1Char('Q')));
            QVERIFY(entry.value(QStringLiteral("size")).toInteger() > 1000);
            QCOMPARE(entry.value(QStringLiteral("sha256")).toString().size(), 64);
        }
        const QStringList doubts = withOutcome(before, QStringLiteral("in-doubt"));
        QVERIFY2(doubts == QStringList{QStringLiteral("A-0005")} ||
                     doubts == (QStringList{QStringLiteral("A-0005"), QStringLiteral("A-0007")}),
                 qPrintable(doubts.join(u',')));
        // Besides the two accepted, the journal holds only the in-doubt entries; employees the run
        // never reached have no entry.
        QCOMPARE(before.size(), 2 + doubts.size());

        // The rest goes once; the held message is not sent again.
        const Run rest = tool(QStringLiteral("send"), QStringList{QStringLiteral("--unsent")} + selection);
        QVERIFY2(rest.status == 0, qPrintable(rest.out + rest.err));
        // Of the five selected, two were accepted and the doubts are skipped. For example, with
        // only A-0005 in doubt, 3 - 1 = 2 remain (A-0007 and A-0008); with A-0007 also in doubt,
        // only A-0008 remains.
        const int restCount = 3 - int(doubts.size());
        QVERIFY2(rest.out.contains(QStringLiteral("%1 sent, 0 not sent").arg(restCount)),
                 qPrintable(rest.out));
        QVERIFY2(rest.out.contains(QStringLiteral("in doubt (the run stopped while their payslips were being "
                                                  "handed to the relay): %1;")
                                       .arg(doubts.join(QStringLiteral(", ")))),
                 qPrintable(rest.out));
        // The relay's total is the three it had before the kill, the held one included, plus the
        // ones sent now.
        QVERIFY(server.waitForMessages(3 + restCount));
        const QList<QJsonObject> messages = server.messages();
        QCOMPARE(messages.size(), 3 + restCount);
        QCOMPARE(recipientsOf(messages).size(), messages.size()); // nobody twice

        // Once everyone has been sent or is in doubt, --unsent finds nobody and sends nothing.
        const Run nothing = tool(QStringLiteral("send"), QStringList{QStringLiteral("--unsent")} + selection);
        QVERIFY2(nothing.status == 0, qPrintable(nothing.out + nothing.err));
        // Counts everyone already handled: 5 minus the doubts, because in-doubt employees are
        // neither sent nor counted here. For example, one doubt gives "4 employee(s)".
        QVERIFY2(nothing.out.contains(
                     QStringLiteral("Nobody is left to send: %1 employee(s)").arg(5 - doubts.size())),
                 qPrintable(nothing.out));
        QCOMPARE(server.messages().size(), 3 + restCount);
        // A-0005 still has a single journal entry, so neither --unsent run sent it again.
        QCOMPARE(journal({QStringLiteral("--employee"), QStringLiteral("A-0005")}).size(), 1);
    }

    // The relay stores the second message, then closes the connection instead of answering: it may deliver
    // it. The employee is in doubt, not refused, so --unsent does not send it again until asked to.
    void aLostAnswerLeavesTheEmployeeInDoubt_data() { addEngines(); }
    void aLostAnswerLeavesTheEmployeeInDoubt()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer);
        SmtpTestServer::Options options = relayOptions();
        options.drops = QStringList{QStringLiteral("data-end@2")};
        SmtpTestServer server(options);
        useServer(server);
        const QStringList selection = emps({1, 2, 5});

        const Run first = tool(QStringLiteral("send"), selection);
        QCOMPARE(first.status, 3); // not all sent
        QVERIFY2(first.err.contains(QStringLiteral("The message to A-0002 may have been delivered")),
                 qPrintable(first.err));
        QVERIFY2(first.out.contains(QStringLiteral(
                     "2 sent, 1 not sent (1 in doubt, the mail server's answer lost: A-0002)")),
                 qPrintable(first.out));
        // The relay received all three messages, the dropped one included: the run went on to
        // A-0005 after the lost answer.
        QVERIFY(server.waitForMessages(3));
        const QList<QJsonObject> doubts = journal({QStringLiteral("--in-doubt")});
        QCOMPARE(doubts.size(), 1);
        QCOMPARE(doubts.first().value(QStringLiteral("emp_no")).toString(), QStringLiteral("A-0002"));
        // The in-doubt entry's reply names the recipient's address.
        QVERIFY(doubts.first().value(QStringLiteral("reply")).toString().contains(email(2)));

        const Run unsent = tool(QStringLiteral("send"), QStringList{QStringLiteral("--unsent")} + selection);
        QVERIFY2(unsent.status == 0, qPrintable(unsent.out + unsent.err));
        QVERIFY2(
            unsent.out.contains(QStringLiteral("1 employee is in doubt (the run stopped while their payslips "
                                               "were being handed to the relay): A-0002;")),
            qPrintable(unsent.out));
        QVERIFY2(unsent.out.contains(QStringLiteral("Nobody is left to send: 2 employee(s)")),
                 qPrintable(unsent.out));
        // Still three messages: --unsent skipped A-0002, and the other two were already sent.
        QCOMPARE(server.messages().size(), 3);

        // --include-in-doubt sends A-0002 once more. The fourth message goes to that employee, and
        // afterwards no entry is left in doubt.
        const Run again =
            tool(QStringLiteral("send"),
                 QStringList{QStringLiteral("--unsent"), QStringLiteral("--include-in-doubt")} + selection);
        QVERIFY2(again.status == 0, qPrintable(again.out + again.err));
        QVERIFY(server.waitForMessages(4));
        QCOMPARE(server.messages().last().value(QStringLiteral("to")).toString(), email(2));
        QCOMPARE(journal({QStringLiteral("--in-doubt")}).size(), 0);
    }

    void aTestSendGoesToTheOperatorAndRecordsNothing_data() { addEngines(); }
    void aTestSendGoesToTheOperatorAndRecordsNothing()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer);
        SmtpTestServer server(relayOptions());
        useServer(server);

        // --test-to sends A-0002's own message, with its payslip attached, to the operator's
        // address instead of the employee's.
        const Run test =
            tool(QStringLiteral("send"),
                 QStringList{QStringLiteral("--test-to"), QStringLiteral("clerk@demo.example")} + emps({2}));
        QVERIFY2(test.status == 0, qPrintable(test.out + test.err));
        QVERIFY(server.waitForMessages(1));
        const QJsonObject message = server.messages().first();
        QCOMPARE(message.value(QStringLiteral("to")).toString(), QStringLiteral("clerk@demo.example"));
        // The employee's own message: the payslip of A-0002 is attached.
        QCOMPARE(message.value(QStringLiteral("attachments")).toArray().size(), 1);

        const QList<QJsonObject> entries = journal();
        QCOMPARE(entries.size(), 1);
        // The journal holds the test with kind "test", still under A-0002's number.
        QCOMPARE(entries.first().value(QStringLiteral("kind")).toString(), QStringLiteral("test"));
        QCOMPARE(entries.first().value(QStringLiteral("emp_no")).toString(), QStringLiteral("A-0002"));
        // A test never counts as sent: --unsent still sends A-0002 its own message.
        const Run unsent = tool(QStringLiteral("send"), QStringList{QStringLiteral("--unsent")} + emps({2}));
        QVERIFY2(unsent.status == 0, qPrintable(unsent.out + unsent.err));
        QVERIFY(server.waitForMessages(2));
        QCOMPARE(server.messages().at(1).value(QStringLiteral("to")).toString(), email(2));
    }

    void theCheckReportsAPreparedInstallation_data() { addEngines(); }
    void theCheckReportsAPreparedInstallation()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer);
        SmtpTestServer server(relayOptions());
        useServer(server);
        // Protected payslips: A-0004's blank password is a problem; A-0010's address is spoilt.
        configure(QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("YES"));
        {
            data::Connection company;
            m_site->connectCompany(company);
            data::Query query(company);
            // Spoils A-0010's address directly in the company database, so the check has a bad
            // address to find.
            query.setSql(
                {QStringLiteral("update EMPLOYEE set EMAIL_AC_NO='payroll at demo' where EMP_NO='A-0010'")});
            query.execSql();
        }

        // Exit status 3 means problems were found. The output order is fixed: the server line,
        // then addresses, then passwords, then the summary, regardless of the order the --emp
        // options were given in.
        const Run check = tool(QStringLiteral("check"), emps({1, 10, 4}));
        QVERIFY2(check.status == 3, qPrintable(check.out + check.err));
        QCOMPARE(
            check.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QStringList({QStringLiteral("Mail server: %1:%2 answers; STARTTLS accepted, login accepted")
                             .arg(server.host())
                             .arg(server.port()),
                         QStringLiteral("1 employee(s): no valid e-mail address: A-0010"),
                         QStringLiteral("1 employee(s): blank password: A-0004"),
                         QStringLiteral("3 employee(s) checked, 2 with problems; the others can be sent.")}));
        // The check logged in once and never began a message.
        QCOMPARE(server.count(QStringLiteral("auth")), 1);
        QCOMPARE(server.count(QStringLiteral("mail")), 0);

        // A refused login stops a send before its first message, with the check's findings.
        configure(QStringLiteral("PWD"), QStringLiteral("not-the-password"));
        const Run refused = tool(QStringLiteral("send"), emps({1}));
        QVERIFY2(refused.status == 1, qPrintable(refused.out + refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral("Error #535")), qPrintable(refused.err));
        QCOMPARE(server.count(QStringLiteral("mail")), 0);
        QVERIFY(journal().isEmpty());
    }

    // Without an SMTP server the run goes through the mail profile: the check logs on to its store and
    // checks its submission server as it checks a relay, and sends nothing.
    void theCheckLogsOnToTheMailProfile()
    {
        m_site = std::make_unique<DemoSite>();
        SmtpTestServer server(relayOptions());
        useServer(server);
        // Clearing SMTP makes the run go through the mail profile instead of a relay.
        configure(QStringLiteral("SMTP"), QString());
        test::MailStoreFixture store;
        transport::mapi::MailProfile profile =
            store.profiles().get(transport::mapi::MailProfiles::kDefaultProfile);
        // The submission URL carries the relay user, host and port; the certificate and password
        // are set on the profile itself.
        profile.submit = QStringLiteral("smtp://%1@%2:%3").arg(kMailUser, server.host()).arg(server.port());
        profile.caFile = server.certificateFile();
        profile.password = kMailPassword;
        store.saveProfile(profile);
        // Points the profile file variable at the fixture's file until the end of the test.
        const test::ScopedEnvironment profiles(transport::mapi::MailProfiles::kFileVariable,
                                               store.profilesPath());

        const Run check = tool(QStringLiteral("check"), emps({1}));
        QVERIFY2(check.status == 0, qPrintable(check.out + check.err));
        QCOMPARE(
            check.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).first(),
            QStringLiteral("Mail server: no SMTP server is set: the mail profile \"Default\" is used; its "
                           "mail store maildir:%1 opens; its submission server %2:%3 answers; TLS and login "
                           "as set were accepted")
                .arg(store.mailDir(), server.host())
                .arg(server.port()));
        QCOMPARE(server.count(QStringLiteral("auth")), 1);
        QCOMPARE(server.count(QStringLiteral("mail")), 0);

        // A wrong profile password makes check exit 1 and report error 535 from the submission
        // server.
        profile.password = QStringLiteral("not-the-password");
        store.saveProfile(profile);
        const Run refused = tool(QStringLiteral("check"), emps({1}));
        QVERIFY2(refused.status == 1, qPrintable(refused.out + refused.err));
        QVERIFY2(refused.out.contains(QStringLiteral("its submission server %1:%2 cannot be used: Error #535")
                                          .arg(server.host())
                                          .arg(server.port())),
                 qPrintable(refused.out));

        // Points the variable at a file beside the mail store that the test never writes, so the
        // "Default" profile cannot be found.
        const test::ScopedEnvironment none(transport::mapi::MailProfiles::kFileVariable,
                                           store.mailDir() + QStringLiteral("-none.ini"));
        const Run noProfile = tool(QStringLiteral("check"), emps({1}));
        QCOMPARE(noProfile.status, 1);
        QVERIFY2(noProfile.out.contains(
                     QStringLiteral("the mail profile \"Default\" cannot log on to its mail store")) &&
                     noProfile.out.contains(QStringLiteral("no mail profile \"Default\"")),
                 qPrintable(noProfile.out));
        QCOMPARE(server.count(QStringLiteral("mail")), 0);
    }

    // For each format, an empty journal prints nothing at all, not even a header, and exits 0.
    void anEmptyJournalPrintsNothing()
    {
        m_site = std::make_unique<DemoSite>();
        for (const QString& format :
             {QStringLiteral("text"), QStringLiteral("csv"), QStringLiteral("json")}) {
            const Run run = tool(QStringLiteral("journal"), {QStringLiteral("--format"), format});
            QCOMPARE(run.status, 0);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, QString());
        }
    }

    void csvQuotesWhatWouldSplitAField()
    {
        QString text;
        QTextStream out(&text);
        // CSV rows end in CRLF. A field holding a comma, a quote or a line break is wrapped in
        // quotes, and each quote inside it is doubled.
        cli::OutputFormat::print(
            out, cli::OutputFormat::Kind::Csv, {QStringLiteral("emp_no"), QStringLiteral("reply")},
            {{QStringLiteral("A-0001"), QStringLiteral("250 2.0.0 Ok, \"queued\"\nas 1")}});
        // The stream buffers its output; flushing puts the text into the string before it is
        // compared.
        out.flush();
        QCOMPARE(text, QStringLiteral("emp_no,reply\r\nA-0001,\"250 2.0.0 Ok, \"\"queued\"\"\nas 1\"\r\n"));
    }

    // The bar is 24 characters, filled in proportion. For 10/40 after 5 s: 6 '#', a rate of 10/5 =
    // 2.0/s, and 30 left at 2/s = 0:15. For 40/40 in 75 s: 0.53/s shown as 0.5/s, with the total
    // time 1:15 and no "left". For 100/90000 in 4 s: 25/s, 89900/25 = 3596 s = 59:56. At the
    // start, with 0 ms elapsed, no rate is shown.
    void progressLineShowsCountRateAndTimeLeft_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("line");
        QTest::newRow("start") << qint64(0) << qint64(40) << qint64(0)
                               << QStringLiteral("[........................]  0/40");
        QTest::newRow("a quarter") << qint64(10) << qint64(40) << qint64(5000)
                                   << QStringLiteral("[######..................]  10/40  2.0/s  0:15 left");
        QTest::newRow("done") << qint64(40) << qint64(40) << qint64(75000)
                              << QStringLiteral("[########################]  40/40  0.5/s  1:15");
        QTest::newRow("fast and long")
            << qint64(100) << qint64(90000) << qint64(4000)
            << QStringLiteral("[........................]  100/90000  25/s  59:56 left");
    }
    void progressLineShowsCountRateAndTimeLeft()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, line);
        // ProgressBar::line is called on its own, with no terminal and no run involved.
        QCOMPARE(cli::ProgressBar::line(done, total, elapsedMs), line);
    }
};

QTEST_MAIN(TestJournalCommands)
#include "tst_JournalCommands.moc"
