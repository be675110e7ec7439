// QUORVEL_NEEDS_POSTGRES
#include "app/DemoPayroll.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

namespace {

// pdftotext's text of the file, or nothing when it cannot be opened with the password.
QString pdfText(const QString& file, const QString& password)
{
    // "-upw" passes the user password, and the output file "-" sends the text to standard output.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), password, file, QStringLiteral("-")});
    process.waitForFinished(30000);
    // Any nonzero exit gives an empty string, so an empty result means the file was not read.
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

} // namespace

// The payslip and password commands on company data behind a dictionary, where the employee table is
// reached without a table password.
class TestCommandsOnServer : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Shared by both test functions; each writes files of its own name into it.
    QTemporaryDir m_outDir;

    Run tool(const QString& command, const QStringList& options)
    {
        // The PasswordVariable object lives for the whole call, so the tool runs with the ADMIN
        // password "admin123".
        const PasswordVariable password(QStringLiteral("admin123"));
        // The login options come after the command's own options, for example "passwords reset ...
        // --company DEMO --user ADMIN --period 202612 --cycle E".
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath(), command} + options +
                       QStringList{QStringLiteral("--company"), QStringLiteral("DEMO"),
                                   QStringLiteral("--user"), QStringLiteral("ADMIN"),
                                   QStringLiteral("--period"), QStringLiteral("202612"),
                                   QStringLiteral("--cycle"), QStringLiteral("E")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_outDir.isValid());
        // One server-backed demo site serves both test functions, so a password reset made in one
        // is still in place when the next runs.
        m_site = std::make_unique<DemoSite>(true);
    }

    void aResetPasswordProtectsTheNextPayslip()
    {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 2);
        const Run reset =
            tool(QStringLiteral("passwords"), {QStringLiteral("reset"), QStringLiteral("--nric"),
                                               QStringLiteral("--show"), QStringLiteral("--emp"), e.empNo});
        QCOMPARE(reset.status, 0);
        // With --nric and --show, the reset prints the employee number, a tab and the identity
        // card number, which becomes the new password.
        QVERIFY2(reset.out.contains(e.empNo + QLatin1Char('\t') + e.identityCard),
                 qPrintable(reset.out + reset.err));

        const QString file = m_outDir.filePath(QStringLiteral("payslip.pdf"));
        const Run payslip = tool(QStringLiteral("payslip"),
                                 {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file});
        QCOMPARE(payslip.status, 0);
        // The payslip opens with the identity card number.
        QVERIFY(pdfText(file, e.identityCard).contains(QStringLiteral("Employee No : %1").arg(e.empNo)));
        // The payslip no longer opens with the demo's own password for this employee.
        QVERIFY(pdfText(file, e.password).isEmpty());
    }

    void theReportAndThePreviewAreWritten()
    {
        const QString report = m_outDir.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(
            tool(QStringLiteral("passwords"), {QStringLiteral("report"), QStringLiteral("--out"), report})
                .status,
            0);
        // An empty password opens the report, and the report lists employee A-0001.
        QVERIFY(pdfText(report, QString()).contains(QStringLiteral("A-0001")));
        const QString preview = m_outDir.filePath(QStringLiteral("preview.pdf"));
        QCOMPARE(tool(QStringLiteral("preview"),
                      {QStringLiteral("--emp"), QStringLiteral("A-0001"), QStringLiteral("--out"), preview})
                     .status,
                 0);
        // The preview of A-0001 also opens with an empty password.
        QVERIFY(pdfText(preview, QString()).contains(QStringLiteral("Employee No : A-0001")));
    }
};

QTEST_MAIN(TestCommandsOnServer)
#include "tst_CommandsOnServer.moc"
