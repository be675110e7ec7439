// QUORVEL_NEEDS_POSTGRES
#include "cli/PasswordSource.h"
#include "cli/SendCommand.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "support/DemoSite.h"
#include "support/GoldenFile.h"
#include "support/SmtpTestServer.h"
#include "support/cli/ToolRun.h"
#include "support/cli/VolatileText.h"

#include <QProcess>
#include <QTest>
#include <memory>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::GoldenFile;
using quorvel::test::SmtpTestServer;
using quorvel::test::VolatileText;

namespace {

const QString kMailUser = QStringLiteral("payroll");
const QString kMailPassword = QStringLiteral("relay-secret");
const QStringList kLogin{QStringLiteral("--company"), QStringLiteral("DEMO"),     QStringLiteral("--user"),
                         QStringLiteral("ADMIN"),     QStringLiteral("--period"), QStringLiteral("202612"),
                         QStringLiteral("--cycle"),   QStringLiteral("E")};

void addEngines()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("SQLCipher") << false;
    QTest::newRow("PostgreSQL") << true;
}

} // namespace

// What a user reads from check, send and journal, word for word: each case is a file in
// tests/cli/golden-output holding the command, its standard output, its standard error and its exit
// status, with what differs from run to run masked (VolatileText). Both engines print the same files.
// QUORVEL_UPDATE_GOLDEN=1 writes them anew after a deliberate change, for review in the diff.
class TestCliOutputs : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    std::unique_ptr<SmtpTestServer> m_relay;
    VolatileText m_volatile;
    QStringList m_mismatches;

    void configure(const QString& key, const QString& value)
    {
        const test::ToolRun set = test::runTool({QStringLiteral("--ini"), m_site->iniPath(),
                                                 QStringLiteral("config"), QStringLiteral("--company"),
                                                 QStringLiteral("DEMO"), QStringLiteral("set"), key, value});
        QVERIFY2(set.status == 0, qPrintable(set.err));
    }

    void updateEmployee(const QString& empNo, const QString& field, const QString& value)
    {
        data::Connection company;
        m_site->connectCompany(company);
        data::Query query(company);
        query.setSql(
            {QStringLiteral("update EMPLOYEE set %1='%2' where EMP_NO='%3'").arg(field, value, empNo)});
        query.execSql();
    }

    // A demo company of ten employees whose messages go to a relay with STARTTLS and a login.
    void setUp(bool onServer, const SmtpTestServer::Options& relay)
    {
        m_site = std::make_unique<DemoSite>(onServer, 10);
        m_relay = std::make_unique<SmtpTestServer>(relay);
        m_volatile = VolatileText();
        m_volatile.pin(m_relay->host() + QLatin1Char(':') + QString::number(m_relay->port()),
                       QStringLiteral("relay"));
        m_volatile.pin(m_site->folder(), QStringLiteral("site"));
        configure(QStringLiteral("SMTP"), m_relay->host());
        configure(QStringLiteral("PORT"), QString::number(m_relay->port()));
        configure(QStringLiteral("SSLMODE"), QStringLiteral("Use StartTLS"));
        configure(QStringLiteral("LOGINREQUIRED"), QStringLiteral("true"));
        configure(QStringLiteral("NAME"), kMailUser);
        configure(QStringLiteral("PWD"), kMailPassword);
        configure(QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example"));
    }

    // Runs quorvel-cli in a process of its own, as from a shell with neither standard input nor standard
    // error on a terminal (so no question and no progress bar), and compares what it printed with the
    // golden file; a difference is kept for the end of the test, so that one run names every file.
    void expect(const QString& golden, const QStringList& arguments)
    {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(cli::PasswordSource::environmentVariable),
                           QStringLiteral("admin123"));
        environment.insert(QString::fromLatin1(cli::SendCommand::caFileVariable), m_relay->certificateFile());
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  QStringList{QStringLiteral("--ini"), m_site->iniPath(), arguments.first()} + kLogin +
                      arguments.mid(1));
        cli.closeWriteChannel();
        QVERIFY2(cli.waitForFinished(120000), qPrintable(golden));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);

        QString printed =
            QStringLiteral("$ quorvel-cli %1\n")
                .arg((QStringList{arguments.first(), QStringLiteral("LOGIN")} + arguments.mid(1)).join(u' '));
        printed += QString::fromUtf8(cli.readAllStandardOutput());
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        if (!errors.isEmpty())
            printed += QStringLiteral("--- standard error ---\n") + errors;
        printed += QStringLiteral("--- exit status %1\n").arg(cli.exitCode());
        const QString mismatch =
            GoldenFile(QStringLiteral("cli/golden-output/") + golden + QStringLiteral(".txt"))
                .mismatch(m_volatile.masked(printed));
        if (!mismatch.isEmpty())
            m_mismatches << mismatch;
    }

private Q_SLOTS:
    void init() { m_mismatches.clear(); }
    void cleanup()
    {
        m_relay.reset();
        m_site.reset();
    }

    // The check's sections: the relay, each kind of problem with the employees it concerns, the note on
    // identity-card passwords, and the closing count.
    void checkOutput_data() { addEngines(); }
    void checkOutput()
    {
        QFETCH(bool, onServer);
        setUp(onServer, SmtpTestServer::Options::starttlsWithLogin(kMailUser, kMailPassword));
        updateEmployee(QStringLiteral("A-0002"), QStringLiteral("EMAIL_AC_NO"),
                       QStringLiteral("dewi.zulkifli at example.com"));
        updateEmployee(QStringLiteral("A-0004"), QStringLiteral("E_PASS"), QString());
        {
            data::Connection company;
            m_site->connectCompany(company);
            data::Query query(company);
            query.setSql(
                {QStringLiteral("update EMPLOYEE set E_PASS=NEW_IC where EMP_NO in ('A-0001','A-0005')")});
            query.execSql();
        }

        expect(QStringLiteral("check-all"), {QStringLiteral("check"), QStringLiteral("--all")});
        QVERIFY2(m_mismatches.isEmpty(), qPrintable(m_mismatches.join(u'\n')));
    }

    // One run with a refused address and an answer the relay never gave, then the journal it left: the
    // send summary, the journal as text and csv, and the entry still in doubt.
    void sendAndJournalOutputs_data() { addEngines(); }
    void sendAndJournalOutputs()
    {
        QFETCH(bool, onServer);
        SmtpTestServer::Options relay = SmtpTestServer::Options::starttlsWithLogin(
            kMailUser, kMailPassword, {QStringLiteral("dewi.zulkifli.2@example.com")});
        relay.drops = QStringList{QStringLiteral("data-end@3")};
        setUp(onServer, relay);

        expect(QStringLiteral("send-all"), {QStringLiteral("send"), QStringLiteral("--all")});
        expect(QStringLiteral("journal"), {QStringLiteral("journal")});
        expect(QStringLiteral("journal-csv"),
               {QStringLiteral("journal"), QStringLiteral("--format"), QStringLiteral("csv")});
        expect(QStringLiteral("journal-in-doubt"), {QStringLiteral("journal"), QStringLiteral("--in-doubt")});
        QVERIFY2(m_mismatches.isEmpty(), qPrintable(m_mismatches.join(u'\n')));
    }
};

QTEST_MAIN(TestCliOutputs)
#include "tst_CliOutputs.moc"
