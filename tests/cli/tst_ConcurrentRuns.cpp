// QUORVEL_NEEDS_POSTGRES
#include "cli/PasswordSource.h"
#include "cli/SendCommand.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "support/DemoSite.h"
#include "support/SmtpTestServer.h"
#include "support/cli/ToolRun.h"

#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using quorvel::test::SmtpTestServer;
using Run = quorvel::test::ToolRun;

namespace {

const QString kMailUser = QStringLiteral("payroll");
const QString kMailPassword = QStringLiteral("relay-secret");
// Small enough for seconds, large enough for a run to be held well into it.
constexpr int kEmployees = 24;
// A run, a login, a relay: generous, as the machine may be busy; never reached when all goes well.
constexpr int kWaitMs = 120000;

QString passwordOf(const QString& userId)
{
    return userId == QLatin1String("CLERK") ? QStringLiteral("clerk123") : QStringLiteral("admin123");
}

QStringList loginOptions(const QString& userId)
{
    return {QStringLiteral("--company"), QStringLiteral("DEMO"),
            QStringLiteral("--user"),    userId,
            QStringLiteral("--period"),  QStringLiteral("202612"),
            QStringLiteral("--cycle"),   QStringLiteral("E")};
}

QStringList sendAll(const QString& userId)
{
    return QStringList{QStringLiteral("send")} + loginOptions(userId) + QStringList{QStringLiteral("--all")};
}

// The relay holds its answer to the MAIL command of these messages (counted over every run) until
// released, so the test knows where each run stands without watching a clock.
SmtpTestServer::Options relayHolding(const QList<int>& messages)
{
    SmtpTestServer::Options options = SmtpTestServer::Options::starttlsWithLogin(kMailUser, kMailPassword);
    for (const int message : messages)
        options.holds << QStringLiteral("mail@%1").arg(message);
    return options;
}

QMap<QString, int> countByAddress(const QList<QJsonObject>& messages)
{
    QMap<QString, int> counts;
    for (const QJsonObject& message : messages)
        ++counts[message.value(QStringLiteral("to")).toString()];
    return counts;
}

void addEngines()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("SQLCipher") << false;
    QTest::newRow("PostgreSQL") << true;
}

// quorvel-cli in a process of its own, as another workstation runs it; killed with the object if it is
// still running, so a failing test leaves nothing behind.
class ToolProcess {
public:
    ToolProcess(const QString& iniPath, const QString& userId, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(cli::PasswordSource::environmentVariable), passwordOf(userId));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QUORVEL_CLI_PATH),
                        QStringList{QStringLiteral("--ini"), iniPath} + arguments);
        m_process.waitForStarted();
    }
    ~ToolProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    qint64 pid() const { return m_process.processId(); }

    Run finish()
    {
        Run run;
        if (m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit)
            run.status = m_process.exitCode();
        run.out = QString::fromUtf8(m_process.readAllStandardOutput());
        run.err = QString::fromUtf8(m_process.readAllStandardError());
        return run;
    }

private:
    QProcess m_process;
};

} // namespace

// Runs and logins of several processes on one company at once, on both engines: a second run of a user is
// refused before it writes anything, a login keeps out of the rows a running run writes, two users' runs
// go side by side, and a database kept busy says so clearly.
class TestConcurrentRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

    Run tool(const QString& userId, const QStringList& arguments)
    {
        const PasswordVariable password(passwordOf(userId));
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath()} + arguments);
    }

    void useRelay(const SmtpTestServer& relay)
    {
        const QList<std::pair<QString, QString>> settings{
            {QStringLiteral("SMTP"), relay.host()},
            {QStringLiteral("PORT"), QString::number(relay.port())},
            {QStringLiteral("SSLMODE"), QStringLiteral("Use StartTLS")},
            {QStringLiteral("LOGINREQUIRED"), QStringLiteral("true")},
            {QStringLiteral("NAME"), kMailUser},
            {QStringLiteral("PWD"), kMailPassword},
            {QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example")},
            // Unprotected payslips: nobody is skipped for a blank password.
            {QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO")}};
        for (const auto& [key, value] : settings) {
            const Run set = runTool({QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("config"),
                                     QStringLiteral("--company"), QStringLiteral("DEMO"),
                                     QStringLiteral("set"), key, value});
            QVERIFY2(set.status == 0, qPrintable(set.err));
        }
        // The child processes inherit it.
        qputenv(cli::SendCommand::caFileVariable, relay.certificateFile().toLocal8Bit());
    }

    // The addresses of the user's recipient list, one per employee a run of --all mails.
    QStringList recipientAddresses(const QString& userId)
    {
        const Run listed = tool(userId, QStringList{QStringLiteral("recipients")} + loginOptions(userId) +
                                            QStringList{QStringLiteral("--format"), QStringLiteral("tsv")});
        if (listed.status != 0)
            qWarning("recipients: %s", qPrintable(listed.err));
        QStringList addresses;
        const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) // after the heading
            addresses << lines.at(i).split(QLatin1Char('\t')).value(1);
        return addresses;
    }

    qint64 companyCount(const QString& sql, const QString& userId)
    {
        data::Connection company;
        m_site->connectCompany(company);
        data::Query query(company);
        query.setSql({sql});
        query.setParam(QStringLiteral("USERID"), userId);
        query.open();
        return query.asInteger(QStringLiteral("N"));
    }

    // Marks every service row of the user with a length of service no refresh ever writes, so that a
    // refresh of those rows shows.
    void markServiceRows(const QString& userId)
    {
        data::Connection company;
        m_site->connectCompany(company);
        data::Query query(company);
        query.setSql({QStringLiteral("update empserv set LEN_OF_SVS_MTH=-1 WHERE USERID=:USERID")});
        query.setParam(QStringLiteral("USERID"), userId);
        query.execSql();
    }
    // The user's service rows still carrying that mark, out of all of them.
    std::pair<qint64, qint64> markedServiceRows(const QString& userId)
    {
        return {
            companyCount(QStringLiteral("select count(*) as N from empserv where USERID=:USERID and "
                                        "LEN_OF_SVS_MTH=-1"),
                         userId),
            companyCount(QStringLiteral("select count(*) as N from empserv where USERID=:USERID"), userId)};
    }
    qint64 sentMarks(const QString& userId)
    {
        return companyCount(
            QStringLiteral("select count(*) as N from empserv where USERID=:USERID and EMPSTATUS='I'"),
            userId);
    }

private Q_SLOTS:
    void cleanup()
    {
        qunsetenv(cli::SendCommand::caFileVariable);
        m_site.reset();
    }

    // The first run is held at the relay before its first message, after a few and well into the run.
    void aSecondRunOfTheUserIsRefusedBeforeItWritesAnything_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<int>("delivered"); // messages of the first run the relay has when it holds it;
                                            // below 0: that many before the end
        for (const bool onServer : {false, true}) {
            const char* engine = onServer ? "PostgreSQL" : "SQLCipher";
            QTest::addRow("%s, before the first message", engine) << onServer << 0;
            QTest::addRow("%s, after a few messages", engine) << onServer << 3;
            QTest::addRow("%s, well into the run", engine) << onServer << -3;
        }
    }
    void aSecondRunOfTheUserIsRefusedBeforeItWritesAnything()
    {
        QFETCH(bool, onServer);
        QFETCH(int, delivered);
        m_site = std::make_unique<DemoSite>(onServer, kEmployees);
        const QStringList addresses = recipientAddresses(QStringLiteral("ADMIN"));
        QVERIFY(addresses.size() > 10);
        if (delivered < 0)
            delivered += int(addresses.size());
        SmtpTestServer relay(relayHolding({delivered + 1}));
        useRelay(relay);

        ToolProcess first(m_site->iniPath(), QStringLiteral("ADMIN"), sendAll(QStringLiteral("ADMIN")));
        QVERIFY(relay.waitForStep(QStringLiteral("mail"), delivered + 1, kWaitMs));
        QCOMPARE(relay.messages().size(), delivered);

        markServiceRows(QStringLiteral("ADMIN"));
        const Run second =
            ToolProcess(m_site->iniPath(), QStringLiteral("ADMIN"), sendAll(QStringLiteral("ADMIN")))
                .finish();
        QVERIFY2(second.status == 1, qPrintable(second.out + second.err));
        QVERIFY2(
            second.err.contains(QStringLiteral("Another dispatch run for user ADMIN of company DEMO is in "
                                               "progress (user ADMIN, process %1 on ")
                                    .arg(first.pid())),
            qPrintable(second.err));
        // Refused before its login touched the rows the first run is marking.
        const auto [marked, rows] = markedServiceRows(QStringLiteral("ADMIN"));
        QCOMPARE(marked, rows);

        relay.release();
        const Run firstRun = first.finish();
        QVERIFY2(firstRun.status == 0, qPrintable(firstRun.out + firstRun.err));
        QVERIFY2(firstRun.out.contains(QStringLiteral("%1 sent, 0 not sent").arg(addresses.size())),
                 qPrintable(firstRun.out));
        QMap<QString, int> expected;
        for (const QString& address : addresses)
            expected[address] = 1;
        QCOMPARE(countByAddress(relay.messages()), expected);
        QCOMPARE(sentMarks(QStringLiteral("ADMIN")), qint64(addresses.size()));
    }

    // Any other command's login while a run of its user is in progress elsewhere: the login goes on, the
    // rows stay the run's; once the run has ended, a login refreshes them again.
    void aLoginDuringARunLeavesTheRowsToTheRun_data() { addEngines(); }
    void aLoginDuringARunLeavesTheRowsToTheRun()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer, kEmployees);
        SmtpTestServer relay(relayHolding({3}));
        useRelay(relay);
        ToolProcess run(m_site->iniPath(), QStringLiteral("ADMIN"), sendAll(QStringLiteral("ADMIN")));
        QVERIFY(relay.waitForStep(QStringLiteral("mail"), 3, kWaitMs));

        markServiceRows(QStringLiteral("ADMIN"));
        const QStringList login =
            QStringList{QStringLiteral("login")} + loginOptions(QStringLiteral("ADMIN"));
        const Run during = tool(QStringLiteral("ADMIN"), login);
        QVERIFY2(during.status == 0, qPrintable(during.out + during.err));
        QVERIFY2(during.out.contains(QStringLiteral(
                     "Service rows: left as they are, a dispatch run of ADMIN is in progress\n")),
                 qPrintable(during.out));
        const auto [marked, rows] = markedServiceRows(QStringLiteral("ADMIN"));
        QCOMPARE(marked, rows);

        relay.release();
        const Run ended = run.finish();
        QVERIFY2(ended.status == 0, qPrintable(ended.out + ended.err));
        const Run after = tool(QStringLiteral("ADMIN"), login);
        QVERIFY2(after.out.contains(QStringLiteral("Service rows: %1 prepared, 0 failed\n").arg(kEmployees)),
                 qPrintable(after.out + after.err));
        QCOMPARE(markedServiceRows(QStringLiteral("ADMIN")).first, 0);
    }

    // ADMIN's run is held after two messages while CLERK logs in, resets and starts; once CLERK has sent
    // two, both are let go together and finish side by side.
    void twoUsersRunAtOnce_data() { addEngines(); }
    void twoUsersRunAtOnce()
    {
        QFETCH(bool, onServer);
        m_site = std::make_unique<DemoSite>(onServer, kEmployees);
        const QStringList adminAddresses = recipientAddresses(QStringLiteral("ADMIN"));
        const QStringList clerkAddresses = recipientAddresses(QStringLiteral("CLERK"));
        QVERIFY(adminAddresses.size() > 5 && clerkAddresses.size() > 5);
        SmtpTestServer relay(relayHolding({3, 6}));
        useRelay(relay);

        ToolProcess admin(m_site->iniPath(), QStringLiteral("ADMIN"), sendAll(QStringLiteral("ADMIN")));
        QVERIFY(relay.waitForStep(QStringLiteral("mail"), 3, kWaitMs));
        ToolProcess clerk(m_site->iniPath(), QStringLiteral("CLERK"), sendAll(QStringLiteral("CLERK")));
        QVERIFY(relay.waitForStep(QStringLiteral("mail"), 6, kWaitMs));
        relay.release();

        const Run adminRun = admin.finish();
        const Run clerkRun = clerk.finish();
        QVERIFY2(adminRun.status == 0, qPrintable(adminRun.out + adminRun.err));
        QVERIFY2(clerkRun.status == 0, qPrintable(clerkRun.out + clerkRun.err));
        QVERIFY2(adminRun.out.contains(QStringLiteral("%1 sent, 0 not sent").arg(adminAddresses.size())),
                 qPrintable(adminRun.out));
        QVERIFY2(clerkRun.out.contains(QStringLiteral("%1 sent, 0 not sent").arg(clerkAddresses.size())),
                 qPrintable(clerkRun.out));
        QMap<QString, int> expected;
        for (const QString& address : adminAddresses + clerkAddresses)
            ++expected[address];
        QCOMPARE(countByAddress(relay.messages()), expected);
        QCOMPARE(sentMarks(QStringLiteral("ADMIN")), qint64(adminAddresses.size()));
        QCOMPARE(sentMarks(QStringLiteral("CLERK")), qint64(clerkAddresses.size()));
    }

    // A company file another connection keeps locked: a transaction holds the file from its start, and the
    // error names the file and says what to do, whether the engine waited its busy time-out or, to avoid a
    // deadlock, gave up at once.
    void aBusyDatabaseNamesItselfAndSaysWhatToDo()
    {
        m_site = std::make_unique<DemoSite>(false, kEmployees);
        data::Connection writer;
        data::Connection other;
        m_site->connectCompany(writer);
        m_site->connectCompany(other);
        const QString file = QDir(writer.path()).filePath(QLatin1String(data::Connection::databaseFileName));
        const QString update = QStringLiteral("UPDATE EMPSERV SET EMPSTATUS=NULL WHERE USERID='CLERK'");
        const auto refusal = [&]() -> QString {
            try {
                other.engine().execute(update);
            } catch (const data::DbError& error) {
                return error.message();
            }
            return QStringLiteral("(written)");
        };

        const data::Transaction writing(writer);
        {
            const auto reading = other.engine().select(QStringLiteral("SELECT EMP_NO FROM EMPSERV"));
            QVERIFY(reading->next());
            QCOMPARE(refusal(),
                     QStringLiteral("The payroll database %1 is busy: another program or workstation "
                                    "is writing to it (database is locked). Try again when it has "
                                    "finished.")
                         .arg(file));
        }
        QCOMPARE(refusal(),
                 QStringLiteral("The payroll database %1 is busy: another program or workstation has "
                                "kept it locked for more than 10 s (database is locked). Try again "
                                "when it has finished.")
                     .arg(file));
    }
};

QTEST_MAIN(TestConcurrentRuns)
#include "tst_ConcurrentRuns.moc"
