/*
 * Drives the quorvel-cli payslip and preview commands against a demo site and inspects the PDFs
 * they write using the external tools pdftotext and qpdf. pdfText() reports whether a file opens
 * with a given user password, as well as the file's text. This lets tests check that a protected
 * payslip opens with the employee's password and with nothing else, while isOwnerOnly() checks the
 * file mode. The tool helper places the command after the ini path and puts the test's own options
 * after the fixed login options, so an extra --cycle comes after the default one. One DemoSite and
 * one output folder serve all tests.
 */
#include "app/DemoPayroll.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

namespace {

// opened is true only when pdftotext exited normally with code 0. text is whatever the tool wrote
// to standard output, even when opened is false.
struct PdfText {
    bool opened = false;
    QString text;
};

// What pdftotext reads from the file, with the given user password (none when empty).
PdfText pdfText(const QString& file, const QString& password = {})
{
    QStringList args;
    // -upw passes the user password. The tests rely on a protected file failing to open when no
    // password or a wrong one is given.
    if (!password.isEmpty())
        args << QStringLiteral("-upw") << password;
    args << file << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Mode 0600: read and write for the owner, nothing for anyone else.
bool isOwnerOnly(const QString& file)
{
    // Owner read and owner write must both be set, while owner execute and every group and other
    // bit must be clear. For example, 0600 passes, 0640 fails on ReadGroup and 0700 fails on
    // ExeOwner.
    const QFile::Permissions mode = QFile::permissions(file);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                      QFile::ExeOwner;
    return (mode & (QFile::ReadOwner | QFile::WriteOwner)) == (QFile::ReadOwner | QFile::WriteOwner) &&
           !(mode & others);
}

} // namespace

// quorvel-cli payslip and preview: one employee's document as a run attaches it, and as the preview
// shows it.
class TestPayslipCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Every output file goes here, and QTemporaryDir removes the folder when the test object is
    // destroyed.
    QTemporaryDir m_outDir;

    // Every call logs in as ADMIN for period 202612, cycle E. The company and password default to
    // DEMO and to the password the login accepts; badCallsAndMissingPayslips overrides both.
    Run tool(const QString& command, const QStringList& options,
             const QString& company = QStringLiteral("DEMO"), const QByteArray& password = "admin123")
    {
        // The object lives until tool returns, so it covers the whole runTool call.
        const PasswordVariable variable(QString::fromUtf8(password));
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath(), command,
                                   QStringLiteral("--company"), company, QStringLiteral("--user"),
                                   QStringLiteral("ADMIN"), QStringLiteral("--period"),
                                   QStringLiteral("202612"), QStringLiteral("--cycle"), QStringLiteral("E")} +
                       options);
    }

    // Only builds a path inside the temporary folder; the file does not need to exist.
    QString outFile(const QString& name) const { return m_outDir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_outDir.isValid());
        m_site = std::make_unique<DemoSite>();
    }

    // The first row passes neither --layout nor --protect, so the company settings decide. The
    // dot-matrix row asks for protection explicitly.
    void aProtectedPayslipOpensWithTheEmployeesPasswordOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("company settings (graphical)") << QStringList{};
        QTest::newRow("graphical") << QStringList{QStringLiteral("--layout"), QStringLiteral("graphical")};
        QTest::newRow("dot matrix") << QStringList{QStringLiteral("--layout"), QStringLiteral("dot-matrix"),
                                                   QStringLiteral("--protect"), QStringLiteral("yes")};
    }

    void aProtectedPayslipOpensWithTheEmployeesPasswordOnly()
    {
        QFETCH(QStringList, options);
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 2);
        const QString file = outFile(QStringLiteral("protected-%1.pdf").arg(QTest::currentDataTag()));
        const Run run =
            tool(QStringLiteral("payslip"),
                 QStringList{QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file} + options);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(QStringLiteral("protected with the employee's password")),
                 qPrintable(run.out));
        // The employee's password must appear in neither standard output nor standard error.
        QVERIFY2(!run.out.contains(e.password) && !run.err.contains(e.password), "the password was printed");
        QVERIFY(isOwnerOnly(file));

        // Opened with the employee's password, the file must show the employee number and name.
        const PdfText opened = pdfText(file, e.password);
        QVERIFY(opened.opened);
        QVERIFY2(opened.text.contains(QStringLiteral("Employee No : %1").arg(e.empNo)),
                 qPrintable(opened.text));
        QVERIFY(opened.text.contains(e.name));
        // The file must not open without a password or with a wrong one.
        QVERIFY(!pdfText(file).opened);
        QVERIFY(!pdfText(file, QStringLiteral("wrong-password")).opened);
    }

    void withoutProtectionTheFileOpensAsItIs_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("graphical") << QStringLiteral("graphical");
        QTest::newRow("dot matrix") << QStringLiteral("dot-matrix");
    }

    // With --protect no, both layouts must give a file that pdftotext reads without a password.
    // The file must still be owner-only.
    void withoutProtectionTheFileOpensAsItIs()
    {
        QFETCH(QString, format);
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 10);
        const QString file = outFile(QStringLiteral("plain-%1.pdf").arg(format));
        const Run run =
            tool(QStringLiteral("payslip"),
                 {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file, QStringLiteral("--layout"),
                  format, QStringLiteral("--protect"), QStringLiteral("no")});
        QCOMPARE(run.status, 0);
        QVERIFY(isOwnerOnly(file));
        const PdfText plain = pdfText(file);
        QVERIFY(plain.opened);
        QVERIFY2(plain.text.contains(QStringLiteral("Employee No : %1").arg(e.empNo)),
                 qPrintable(plain.text));
    }

    void theDotMatrixFormatPrintsThePayslipOfTheLoginsCycle()
    {
        // A-0010 has payslips in both cycles; the M one must be the one printed.
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 10);
        const QString file = outFile(QStringLiteral("cycle-m.pdf"));
        // This --cycle M comes after the default --cycle E that tool() adds. The test expects the
        // M payslip and no trace of the E one.
        const Run run =
            tool(QStringLiteral("payslip"),
                 {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file, QStringLiteral("--layout"),
                  QStringLiteral("dot-matrix"), QStringLiteral("--protect"), QStringLiteral("no"),
                  QStringLiteral("--cycle"), QStringLiteral("M")});
        QCOMPARE(run.status, 0);
        const QString text = pdfText(file).text;
        QVERIFY2(text.contains(QStringLiteral("CYCLE M")) && !text.contains(QStringLiteral("CYCLE E")),
                 qPrintable(text));
    }

    void previewWritesWhatPayslipPreviewShows()
    {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 2);
        const QString file = outFile(QStringLiteral("preview.pdf"));
        const Run run = tool(QStringLiteral("preview"),
                             {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file});
        QCOMPARE(run.status, 0);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The first five bytes must be the PDF header before any text is extracted.
        QVERIFY(pdf.read(5) == "%PDF-");
        // The preview carries no protection: the stored document as stored.
        const PdfText shown = pdfText(file);
        QVERIFY(shown.opened);
        QVERIFY(shown.text.contains(QStringLiteral("Employee No : %1").arg(e.empNo)));
    }

    // Every failing row that names an output file uses never.pdf, or a path inside a missing
    // folder, and the test then checks that never.pdf was not created.
    void badCallsAndMissingPayslips_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString out = QStringLiteral("--out");
        const QString file = outFile(QStringLiteral("never.pdf"));
        const QString emp = QStringLiteral("--emp");
        const QString payslip = QStringLiteral("payslip");
        const QString demo = QStringLiteral("DEMO");
        const QByteArray admin = "admin123";
        QTest::newRow("no employee") << payslip << QStringList{out, file} << demo << admin << 2
                                     << QStringLiteral("--emp is required");
        QTest::newRow("no file") << payslip << QStringList{emp, QStringLiteral("A-0001")} << demo << admin
                                 << 2 << QStringLiteral("--out is required");
        // The folder no/ does not exist inside the temporary folder, so the call must fail with
        // status 2 before writing anything.
        QTest::newRow("missing folder")
            << payslip
            << QStringList{emp, QStringLiteral("A-0001"), out, outFile(QStringLiteral("no/such.pdf"))} << demo
            << admin << 2 << QStringLiteral("does not exist");
        QTest::newRow("bad format") << payslip
                                    << QStringList{emp,  QStringLiteral("A-0001"),   out,
                                                   file, QStringLiteral("--layout"), QStringLiteral("laser")}
                                    << demo << admin << 2
                                    << QStringLiteral("--layout takes dot-matrix or graphical");
        QTest::newRow("bad protect")
            << payslip << QStringList{emp,  QStringLiteral("A-0001"),    out,
                                      file, QStringLiteral("--protect"), QStringLiteral("maybe")}
            << demo << admin << 2 << QStringLiteral("--protect takes yes or no");
        QTest::newRow("refused login") << payslip << QStringList{emp, QStringLiteral("A-0001"), out, file}
                                       << demo << QByteArray("wrong") << 4 << QString();
        QTest::newRow("unknown employee")
            << payslip << QStringList{emp, QStringLiteral("Z-9999"), out, file} << demo << admin << 1
            << QStringLiteral("There is no employee \"Z-9999\"");
        // A-0006 has no payslip in cycle E, the cycle the login uses.
        QTest::newRow("no payslip in the cycle")
            << payslip << QStringList{emp, QStringLiteral("A-0006"), out, file} << demo << admin << 1
            << QStringLiteral("Employee A-0006 has no payslip");
        // NOPDF has no stored documents. The graphical payslip must fail and point to dot-matrix,
        // while preview must fail on the missing TPAYSLIP column.
        QTest::newRow("graphical without stored documents")
            << payslip << QStringList{emp, QStringLiteral("B-0001"), out, file} << QStringLiteral("NOPDF")
            << admin << 1 << QStringLiteral("use --layout dot-matrix");
        QTest::newRow("preview without stored documents")
            << QStringLiteral("preview") << QStringList{emp, QStringLiteral("B-0001"), out, file}
            << QStringLiteral("NOPDF") << admin << 1 << QStringLiteral("no TPAYSLIP column");
        QTest::newRow("preview of an unknown employee")
            << QStringLiteral("preview") << QStringList{emp, QStringLiteral("Z-9999"), out, file} << demo
            << admin << 1 << QStringLiteral("There is no employee");
    }

    void badCallsAndMissingPayslips()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        QFETCH(QString, company);
        QFETCH(QByteArray, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = tool(command, options, company, password);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Every row uses the same name, so a row that wrongly wrote the file would also make every
        // later row fail here.
        QVERIFY(!QFile::exists(outFile(QStringLiteral("never.pdf"))));
    }

    void theDotMatrixPayslipOfACompanyWithoutStoredDocuments()
    {
        // The dot-matrix layout draws the payslip itself, so it must work for NOPDF even though
        // that company has no stored documents.
        const QString file = outFile(QStringLiteral("nopdf.pdf"));
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("B"), 2);
        const Run run = tool(QStringLiteral("payslip"),
                             {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file,
                              QStringLiteral("--layout"), QStringLiteral("dot-matrix")},
                             QStringLiteral("NOPDF"));
        QCOMPARE(run.status, 0);
        QVERIFY(pdfText(file, e.password).text.contains(QStringLiteral("Employee No : %1").arg(e.empNo)));
    }

    // The cipher the office chose protects the stored PDF and the drawn payslip alike, and choosing
    // AES-128 again goes back to revision 4.
    void theChosenCipherProtectsBothLayouts()
    {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), 2);
        // Each pair is a PDFENCRYPTION value and the revision qpdf must report for it: AES256
        // gives "R = 6" and AES128 gives "R = 4". Because AES128 comes second, the test also shows
        // that changing the setting back takes effect.
        for (const auto& [cipher, revision] : {std::pair{"AES256", "R = 6"}, std::pair{"AES128", "R = 4"}}) {
            // config set is called through runTool directly, without the login options or the
            // password variable that tool() adds.
            const Run set =
                runTool({QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("config"),
                         QStringLiteral("--company"), QStringLiteral("DEMO"), QStringLiteral("set"),
                         QStringLiteral("PDFENCRYPTION"), QLatin1String(cipher)});
            QCOMPARE(set.status, 0);
            for (const char* layout : {"graphical", "dot-matrix"}) {
                const QString file =
                    outFile(QStringLiteral("%1-%2.pdf").arg(QLatin1String(cipher), QLatin1String(layout)));
                const Run run = tool(QStringLiteral("payslip"),
                                     {QStringLiteral("--emp"), e.empNo, QStringLiteral("--out"), file,
                                      QStringLiteral("--layout"), QLatin1String(layout),
                                      QStringLiteral("--protect"), QStringLiteral("yes")});
                QCOMPARE(run.status, 0);
                // Given the user password, qpdf --show-encryption prints the encryption details,
                // including the revision line checked below.
                QProcess qpdf;
                qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"),
                                                    QStringLiteral("--password=") + e.password, file});
                // The test fails if qpdf does not finish within 30 seconds or cannot start.
                QVERIFY(qpdf.waitForFinished(30000));
                const QString shown = QString::fromUtf8(qpdf.readAllStandardOutput());
                QVERIFY2(shown.contains(QLatin1String(revision)), qPrintable(shown));
                QVERIFY(pdfText(file, e.password).text.contains(e.name));
                QVERIFY(!pdfText(file, QStringLiteral("wrong-password")).opened);
            }
        }
    }
};

QTEST_MAIN(TestPayslipCommand)
#include "tst_PayslipCommand.moc"
