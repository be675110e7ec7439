/*
 * Exercises the steps that turn an employee's payslip into the file attached to the mail.
 * PayslipDocumentWriter either renders the dot-matrix text or takes the stored PDF, then may
 * protect it with PdfProtector under the employee's password. EmployeeFiles and RemoveMailFiles
 * delete the work and attachment files afterwards, and PayslipFiles and PayslipQuery tie these
 * steps to a company database. The results are checked by running pdftotext, pdfinfo and qpdf
 * through runTool, so those tools must be installed. initTestCase clears the umask, renders one
 * stored PDF that several cases reuse, and sets up the demo installation once for the database
 * cases.
 */
#include "app/Installation.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "dispatch/documents/EmployeeFiles.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipFiles.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/documents/RemoveMailFiles.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::ScriptedOperator;

namespace {

// Employee number as stored; names built from it keep only A0017.
const QString EmployeeNumber = QStringLiteral("A-0017");
// The password a protected attachment must open with; the failure cases swap in others.
const QString EmployeePassword = QStringLiteral("s3cret-A17");
const QString Period = QStringLiteral("201106");
// Fixed clock so work-file names are predictable.
const QDateTime Now(QDate(2011, 7, 3), QTime(14, 5, 9));
// Exactly 80 characters (8 + 64 + 8), used to check that the rendered dot-matrix page keeps a
// full-width line unbroken.
const QString EightyColumns =
    QStringLiteral("NET PAY ") + QString(64, QLatin1Char('.')) + QStringLiteral(" 2500.00");
const QString DotMatrixText = QStringLiteral("TEXT PAYSLIP FOR A-0017\r\n\r\n") + EightyColumns;
// Text rendered into the stored PDF; finding it in the extracted text shows the stored document
// was sent, not the rendered text.
const QString StoredMarker = QStringLiteral("STORED PAYSLIP FOR A-0017");

using quorvel::test::runTool;
using quorvel::test::ToolResult;

// The page text as a reader extracts it, opening the file with the given user password (none when empty).
ToolResult readerText(const QString& path, const QString& password = {})
{
    // -layout keeps columns in place so the 80-column line is extracted as one line.
    QStringList arguments{QStringLiteral("-layout")};
    if (!password.isEmpty()) {
        // -upw supplies the user password; the final "-" sends the text to standard output.
        arguments << QStringLiteral("-upw") << password;
    }
    return runTool(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

QStringList folderEntries(const QString& folder)
{
    // Hidden and system entries are included so a stray temporary file would show; sorting by name
    // makes the list comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Uses stat, so links are followed; 0 when the path cannot be examined, which no expected mode
// equals.
mode_t fileMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so tests that care about existence check it
    // separately.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the three switches the cases vary; every other setting keeps its default.
PayslipSettings settingsFor(const QString& folder, const QString& format, const QString& encrypted,
                            bool payrollProtects = false)
{
    PayslipSettings settings;
    settings.pdfFormat = format;
    settings.encryptedPdf = encrypted;
    settings.isPayslipEncrypted = payrollProtects;
    settings.workFolder = folder;
    return settings;
}

// Always carries the dot-matrix text and the password, so the format setting alone decides which
// content is used.
PayslipDocument documentWith(std::optional<QByteArray> storedPdf)
{
    return PayslipDocument{EmployeeNumber, EmployeePassword, DotMatrixText, std::move(storedPdf)};
}

// A failing QVERIFY here returns only from this helper, but the test function is still marked as
// failed.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestPayslipFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // With no umask to help, only the code's own care gives files mode 0600.
        m_previousMask = ::umask(0);
        // The demo installation is built once and reused by the database cases.
        m_site.emplace();
        // Rendered once; the stored-PDF cases compare output against these exact bytes.
        m_storedPdf = m_renderer.render(StoredMarker);
        QVERIFY(m_storedPdf.startsWith("%PDF-"));
    }
    // Restores the mask that initTestCase replaced.
    void cleanupTestCase() { ::umask(m_previousMask); }

    void formatsAndProtection_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<bool>("payrollProtects");
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<bool>("isDotMatrix");
        QTest::newRow("dot matrix, protected") << "DOSMODE"
                                               << "YES" << false << true << true;
        // Any value other than exactly NO, lower-case no included, leaves protection on.
        QTest::newRow("dot matrix, only NO switches off") << "DOSMODE"
                                                          << "no" << false << true << true;
        QTest::newRow("dot matrix, unprotected") << "DOSMODE"
                                                 << "NO" << false << false << true;
        // With the payroll's own protection flagged, the writer does not protect again, even for
        // rendered dot-matrix output.
        QTest::newRow("dot matrix, payroll protects") << "DOSMODE"
                                                      << "YES" << true << false << true;
        QTest::newRow("graphical, protected") << "PDF"
                                              << "YES" << false << true << false;
        QTest::newRow("graphical, unprotected") << "PDF"
                                                << "NO" << false << false << false;
        // Format matching is case-sensitive: only DOSMODE selects dot matrix.
        QTest::newRow("any other format is graphical") << "dosmode"
                                                       << "NO" << false << false << false;
    }
    void formatsAndProtection()
    {
        QFETCH(QString, format);
        QFETCH(QString, encrypted);
        QFETCH(bool, payrollProtects);
        QFETCH(bool, isProtected);
        QFETCH(bool, isDotMatrix);
        QTemporaryDir work;
        const PayslipDocumentWriter writer(settingsFor(work.path(), format, encrypted, payrollProtects),
                                           m_renderer, m_protector);
        const PayslipFileNames names(work.path(), EmployeeNumber, Period, Now);
        // The attachment path is written directly; the work-file name is never used here.
        writer.write(documentWith(m_storedPdf), names.attachmentFile());

        // Only the attachment reaches the folder: no work file, no temporary, nothing unprotected.
        QCOMPARE(folderEntries(work.path()), QStringList{QStringLiteral("A0017_payadvice_201106.pdf")});
        // 0600 although the umask is 0, so the writer sets the mode itself.
        QCOMPARE(fileMode(names.attachmentFile()), mode_t(0600));

        const QString marker = isDotMatrix ? EightyColumns : StoredMarker;
        const ToolResult opened =
            readerText(names.attachmentFile(), isProtected ? EmployeePassword : QString());
        QCOMPARE(opened.exitCode, 0);
        const QStringList lines = opened.output.split(QLatin1Char('\n'));
        QVERIFY2(!lines.filter(marker).isEmpty(), qPrintable(opened.output)); // the 80 columns on one line
        if (isDotMatrix) {
            QVERIFY(opened.output.contains(QStringLiteral("TEXT PAYSLIP FOR A-0017")));
        } else if (!isProtected) {
            // Unprotected graphical output is the stored PDF unchanged.
            QCOMPARE(fileBytes(names.attachmentFile()), m_storedPdf); // byte for byte
        }

        if (isProtected) {
            // Neither no password nor another employee's password opens it.
            QVERIFY(readerText(names.attachmentFile()).exitCode != 0);
            QVERIFY(readerText(names.attachmentFile(), QStringLiteral("s3cret-A18")).exitCode != 0);
            const ToolResult shown =
                runTool(QStringLiteral("qpdf"),
                        {QStringLiteral("--show-encryption"),
                         QStringLiteral("--password=") + EmployeePassword, names.attachmentFile()});
            // Revision 4 with AESv2 is 128-bit AES under the PDF standard; printing stays allowed
            // while text extraction does not.
            QVERIFY2(shown.output.contains(QStringLiteral("R = 4")), qPrintable(shown.output));
            QVERIFY(shown.output.contains(QStringLiteral("file encryption method: AESv2")));
            QVERIFY(shown.output.contains(QStringLiteral("print high resolution: allowed")));
            QVERIFY(shown.output.contains(QStringLiteral("extract for any purpose: not allowed")));
        } else {
            const ToolResult info = runTool(QStringLiteral("pdfinfo"), {names.attachmentFile()});
            // pdfinfo reports "Encrypted: no" for unprotected output.
            QVERIFY(info.output.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
        }
    }

    // With the payroll's own protection switched on, the stored document goes out exactly as stored: a
    // second protection would lock the employee out with a password nobody told them.
    void payrollProtectionIsNotProtectedAgain()
    {
        QTemporaryDir work;
        // A stored PDF already protected under a password set by the payroll.
        const QByteArray payrollProtected = m_protector.protect(m_storedPdf, QStringLiteral("payroll-pw"));
        const PayslipDocumentWriter writer(
            settingsFor(work.path(), QStringLiteral("PDF"), QStringLiteral("YES"), true), m_renderer,
            m_protector);
        const PayslipFileNames names(work.path(), EmployeeNumber, Period, Now);
        writer.write(documentWith(payrollProtected), names.attachmentFile());
        // The bytes go out unchanged and still open with the payroll's password.
        QCOMPARE(fileBytes(names.attachmentFile()), payrollProtected);
        QVERIFY(
            readerText(names.attachmentFile(), QStringLiteral("payroll-pw")).output.contains(StoredMarker));
    }

    void emptyStoredPdfUnprotectedGivesEmptyAttachment()
    {
        QTemporaryDir work;
        const PayslipDocumentWriter writer(
            settingsFor(work.path(), QStringLiteral("PDF"), QStringLiteral("NO")), m_renderer, m_protector);
        const PayslipFileNames names(work.path(), EmployeeNumber, Period, Now);
        // Unprotected, an empty stored PDF is written as an empty file instead of being rejected;
        // protected, it fails (see failuresLeaveNothingBehind).
        writer.write(documentWith(QByteArray()), names.attachmentFile());
        QVERIFY(QFile::exists(names.attachmentFile()));
        QCOMPARE(QFileInfo(names.attachmentFile()).size(), 0);
        QCOMPARE(fileMode(names.attachmentFile()), mode_t(0600));
    }

    // Each failure says which file and, on a second line, why; and leaves nothing in the work folder.
    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("encrypted");
        QTest::addColumn<std::optional<QByteArray>>("storedPdf");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected"); // the text starts with it; %1 = attachment path
        // Protection needs content, so empty stored bytes fail once protection is on.
        QTest::newRow("empty stored PDF, protected")
            << "PDF"
            << "YES" << std::optional<QByteArray>(QByteArray()) << EmployeePassword
            << "Error 1 The document could not be encrypted! Filename : %1\nThe payslip PDF to protect is "
               "empty "
               "(0 bytes); a stored payslip PDF may have been saved without content.";
        // The expected text stops after the colon because the tool's own reason follows and is not
        // compared.
        QTest::newRow("damaged stored PDF, protected")
            << "PDF"
            << "YES" << std::optional<QByteArray>(QByteArray("%PDF-1.4 garbage")) << EmployeePassword
            << "Error 2 The document could not be encrypted! Filename : %1\nThe payslip is not a PDF that "
               "can "
               "be read without a password: ";
        // Dot-matrix format gives a valid rendered PDF, so the failure comes from the password
        // itself; the message names the character and its code point.
        QTest::newRow("password with a character PDF passwords lack")
            << "DOSMODE"
            << "YES" << std::optional<QByteArray>() << QStringLiteral("A17-\u0416uk")
            << "Error 3 The document could not be encrypted! Filename : %1\nThe employee's password holds "
               "the "
               "character \"\u0416\" (U+0416), which a PDF password cannot carry; give the employee a "
               "password without it.";
        // An absent optional means the table has no stored-PDF column, which differs from empty
        // bytes; graphical format cannot fall back to the text.
        QTest::newRow("no stored PDF column")
            << "PDF"
            << "NO" << std::optional<QByteArray>() << EmployeePassword
            << "The payslip of employee A-0017 cannot be sent in the Graphical format: the payslip table has "
               "no "
               "TPAYSLIP column with stored PDF documents. Choose the Dot Matrix format in the settings.";
    }
    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, format);
        QFETCH(QString, encrypted);
        QFETCH(std::optional<QByteArray>, storedPdf);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QTemporaryDir work;
        const PayslipDocumentWriter writer(settingsFor(work.path(), format, encrypted), m_renderer,
                                           m_protector);
        const PayslipFileNames names(work.path(), EmployeeNumber, Period, Now);
        PayslipDocument document = documentWith(storedPdf);
        document.employeePassword = password;
        try {
            writer.write(document, names.attachmentFile());
            QFAIL("no error was raised");
        } catch (const QuorvelError& e) {
            const QString start =
                expected.contains(QStringLiteral("%1")) ? expected.arg(names.attachmentFile()) : expected;
            QVERIFY2(e.text().startsWith(start), qPrintable(e.text()));
            // The employee's password never appears in the error text.
            QVERIFY(!e.text().contains(password));
        }
        // Nothing, not even a partial or temporary file, remains after any of these failures.
        QCOMPARE(folderEntries(work.path()), QStringList());
    }

    // The work folder is the office's; a missing one stops the run and is not created behind its back.
    void missingWorkFolderStops()
    {
        QTemporaryDir parent;
        const QString missing = parent.filePath(QStringLiteral("TEMP"));
        // Both formats check the folder before anything is written.
        for (const QString& format : {QStringLiteral("DOSMODE"), QStringLiteral("PDF")}) {
            const PayslipDocumentWriter writer(settingsFor(missing, format, QStringLiteral("NO")), m_renderer,
                                               m_protector);
            try {
                writer.write(documentWith(m_storedPdf),
                             PayslipFileNames(missing, EmployeeNumber, Period, Now).attachmentFile());
                QFAIL("no error was raised");
            } catch (const QuorvelError& e) {
                QCOMPARE(
                    e.text(),
                    QStringLiteral("The work folder \"%1\" does not exist, so the payslip file of employee "
                                   "A-0017 cannot be written. Create the folder or choose another one in "
                                   "the settings.")
                        .arg(missing));
            }
            QVERIFY(!QFileInfo::exists(missing));
        }
    }

    // However the employee's step ends, its files go with it.
    void employeeFilesGoOnEveryEnd()
    {
        QTemporaryDir work;
        const PayslipDocumentWriter writer(
            settingsFor(work.path(), QStringLiteral("DOSMODE"), QStringLiteral("YES")), m_renderer,
            m_protector);
        const PayslipFileNames names(work.path(), EmployeeNumber, Period, Now);
        try {
            // EmployeeFiles deletes both files when destroyed, here while the exception leaves the
            // try block.
            EmployeeFiles files(names.workFile(), names.attachmentFile());
            writer.write(documentWith(m_storedPdf), files.attachmentFile());
            touch(files.workFile()); // as a password run's notice would be
            QCOMPARE(folderEntries(work.path()).size(), 2);
            // Any failure after the files exist, such as in sending, ends the step this way.
            throw QuorvelError(QStringLiteral("the transport failed"));
        } catch (const QuorvelError&) {
        }
        QCOMPARE(folderEntries(work.path()), QStringList());

        // Handing the files on hands on the duty; reassigning drops the files held before.
        EmployeeFiles outer;
        {
            EmployeeFiles first(names.workFile(), names.attachmentFile());
            touch(first.attachmentFile());
            // Moving hands over the duty, so the moved-from object deletes nothing when its scope
            // ends.
            outer = std::move(first);
        }
        QVERIFY(QFile::exists(names.attachmentFile()));
        const QString other = QDir(work.path()).filePath(QStringLiteral("B1_payadvice_201106.pdf"));
        touch(other);
        // Assigning deletes the files the old value held before taking the new ones; an empty work
        // name is accepted.
        outer = EmployeeFiles(QString(), other);
        QCOMPARE(folderEntries(work.path()), QStringList{QStringLiteral("B1_payadvice_201106.pdf")});

        ScriptedOperator op;
        // Deletes at once rather than on destruction, reports nothing for the empty work name, and
        // clears the held names so a later destruction has nothing to do.
        outer.removeMailFiles(op);
        QCOMPARE(folderEntries(work.path()), QStringList());
        QCOMPARE(op.shown(), QStringList());
        QVERIFY(outer.attachmentFile().isEmpty());
    }

    void removeMailFilesReportsWhatStays()
    {
        QTemporaryDir work;
        // Directories stand in for files the system refuses to delete (the tests may run as root).
        const QString work1 = work.filePath(QStringLiteral("A0017_110703140509.pdf"));
        const QString attachment = work.filePath(QStringLiteral("A0017_payadvice_201106.pdf"));
        // A non-empty directory cannot be deleted as a file, so both deletions fail.
        QVERIFY(QDir().mkpath(work1 + QStringLiteral("/x")));
        QVERIFY(QDir().mkpath(attachment + QStringLiteral("/x")));
        ScriptedOperator op;
        RemoveMailFiles(work1, attachment, op);
        // Each failure is shown separately as an error naming the path, and the call itself does
        // not throw.
        QCOMPARE(op.takeShown(),
                 (QStringList{QStringLiteral("error: ") + work1 + QStringLiteral(" Error in deleting file"),
                              QStringLiteral("error: ") + attachment +
                                  QStringLiteral(" Error in deleting file")}));

        // A password run passes its notice file twice: one deletion, nothing to report.
        const QString notice = work.filePath(QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT"));
        touch(notice);
        RemoveMailFiles(notice, notice, op);
        QVERIFY(!QFile::exists(notice));
        // Files already gone are no failure.
        RemoveMailFiles(work.filePath(QStringLiteral("gone.pdf")), work.filePath(QStringLiteral("gone2.pdf")),
                        op);
        // Empty because takeShown cleared the earlier reports.
        QCOMPARE(op.shown(), QStringList());
    }

    void ownerPasswordComesFromTheSettings()
    {
        QTemporaryDir work;
        // A protector built with its own owner password instead of the default.
        const PdfProtector officeProtector(QStringLiteral("office-owner-9"));
        const PayslipDocumentWriter writer(
            settingsFor(work.path(), QStringLiteral("DOSMODE"), QStringLiteral("YES")), m_renderer,
            officeProtector);
        const QString attachment =
            PayslipFileNames(work.path(), EmployeeNumber, Period, Now).attachmentFile();
        // Dot-matrix format needs no stored PDF.
        writer.write(documentWith({}), attachment);
        const ToolResult shown =
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"),
                                             QStringLiteral("--password=office-owner-9"), attachment});
        // qpdf says which password it matched, showing the configured owner password was used.
        QVERIFY2(shown.output.contains(QStringLiteral("Supplied password is owner password")),
                 qPrintable(shown.output));
    }

    void payslipStatementIsThePayrollOne()
    {
        // Compared line for line, trailing spaces included, so any change to the statement's
        // spacing breaks this test. The four parameters limit rows to the user's scope, the run's
        // period and cycle, and one employee.
        QCOMPARE(
            PayslipQuery::statementLines(),
            (QStringList{
                QStringLiteral("select employee.emp_no, tpayslip.payslip"),
                QStringLiteral(
                    "from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip"),
                QStringLiteral("where (employee.emp_no=empserv.emp_no)"),
                QStringLiteral("and (employee.emp_no=tpayslip.empcode) "),
                QStringLiteral("and (empserv.userid=:userid) "),
                QStringLiteral("and (tpayslip.period=:period) "),
                QStringLiteral("and (tpayslip.cycle=:cycle)"),
                QStringLiteral("and (employee.emp_no=:emp_no)"),
            }));
    }

    // One employee of the demo installation, the way a run meets it: the payslip query, the stored PDF of
    // the recipient row, the employee's password, and the clean-up after the hand-off.
    void demoEmployee_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("dot matrix") << "DOSMODE";
        QTest::newRow("graphical") << "PDF";
    }
    void demoEmployee()
    {
        QFETCH(QString, format);
        QVERIFY(m_site.has_value());
        data::Connection company;
        connectCompany(company, QStringLiteral("DEMO"));
        const QString empNo = QStringLiteral("A-0001");
        // Read from the employee table so the test follows the demo data.
        const QString password = employeePassword(company, empNo);
        QVERIFY(!password.isEmpty());

        QTemporaryDir work;
        PayslipFiles::Setup setup;
        setup.settings = settingsFor(work.path(), format, QStringLiteral("YES"));
        // User, period and cycle of the run.
        setup.run = {QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E")};
        setup.ownerPassword = m_site->installation().settings().pdfOwnerPassword;
        // Fixed clock, giving the timestamp 261228093001 in the work-file name.
        setup.clock = [] { return QDateTime(QDate(2026, 12, 28), QTime(9, 30, 1)); };
        PayslipFiles payslips(company, setup);

        ScriptedOperator op;
        {
            // The stored PDF is passed in with the recipient, as a run takes it from the recipient
            // row.
            EmployeeFiles files = payslips.producePayslipFile({empNo, storedPdf(company, empNo)}, password);
            QCOMPARE(files.workFile(),
                     work.path() + QDir::separator() + QStringLiteral("A0001_261228093001.pdf"));
            QCOMPARE(files.attachmentFile(),
                     work.path() + QDir::separator() + QStringLiteral("A0001_payadvice_202612.pdf"));
            QCOMPARE(payslips.attachmentFile(), files.attachmentFile());
            // The work file is named but not left on disk.
            QCOMPARE(folderEntries(work.path()), QStringList{QStringLiteral("A0001_payadvice_202612.pdf")});

            const ToolResult opened = readerText(files.attachmentFile(), password);
            QCOMPARE(opened.exitCode, 0);
            QVERIFY2(opened.output.contains(
                         QRegularExpression(QStringLiteral("PAYSLIP FOR PERIOD 202612 +CYCLE E"))),
                     qPrintable(opened.output));
            QVERIFY(opened.output.contains(QStringLiteral("Employee No : A-0001")));
            // Protected: opening without a password fails.
            QVERIFY(readerText(files.attachmentFile()).exitCode != 0);
            // Deletes before the scope ends, so the destructor has nothing left to remove.
            files.removeMailFiles(op);
        }
        QCOMPARE(folderEntries(work.path()), QStringList());
        QCOMPARE(op.shown(), QStringList());
        // The query stays on the last employee, as the preview expects.
        QVERIFY(payslips.payslipQuery().query().isOpen());
        QCOMPARE(payslips.payslipQuery().query().param(QStringLiteral("emp_no")), empNo);
    }

    void demoPayslipText()
    {
        QVERIFY(m_site.has_value());
        data::Connection company;
        connectCompany(company, QStringLiteral("DEMO"));
        PayslipQuery query(company);
        const QString text = query.read(QStringLiteral("ADMIN"), QStringLiteral("202612"),
                                        QStringLiteral("E"), QStringLiteral("A-0001"));
        // Period and cycle are separated by two spaces and the line ends in CRLF.
        QVERIFY(text.contains(QStringLiteral("PAYSLIP FOR PERIOD 202612  CYCLE E\r\n")));
        QVERIFY(text.contains(QStringLiteral("Employee No : A-0001")));
        // Another user's scope, period or cycle finds nothing.
        QCOMPARE(query.read(QStringLiteral("NORIGHT"), QStringLiteral("202612"), QStringLiteral("E"),
                            QStringLiteral("A-0001")),
                 QString());
        // Same user and period, another cycle.
        QCOMPARE(query.read(QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("M"),
                            QStringLiteral("A-0001")),
                 QString());
    }

    // A company whose payslip table has no stored PDFs cannot send Graphical payslips: a clear stop, and
    // nothing left in the folder.
    void demoCompanyWithoutStoredPdfs()
    {
        QVERIFY(m_site.has_value());
        data::Connection company;
        connectCompany(company, QStringLiteral("NOPDF"));
        QTemporaryDir work;
        PayslipFiles::Setup setup;
        setup.settings = settingsFor(work.path(), QStringLiteral("PDF"), QStringLiteral("YES"));
        setup.run = {QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E")};
        // This company uses the default owner password.
        setup.ownerPassword = PdfProtector::defaultOwnerPassword();
        PayslipFiles payslips(company, setup);
        try {
            // nullopt: the recipient row offers no stored PDF.
            payslips.producePayslipFile({QStringLiteral("B-0001"), std::nullopt}, QStringLiteral("pw"));
            QFAIL("no error was raised");
        } catch (const QuorvelError& e) {
            QVERIFY(e.text().contains(QStringLiteral("B-0001")));
            QVERIFY(e.text().contains(QStringLiteral("TPAYSLIP")));
        }
        QCOMPARE(folderEntries(work.path()), QStringList());
    }

private:
    void connectCompany(data::Connection& company, const QString& code)
    {
        // m_site is set up in initTestCase; callers check has_value first.
        m_site->connectCompany(company, code);
    }

    static QString employeePassword(data::Connection& company, const QString& empNo)
    {
        data::Query query(company);
        query.setSql({QStringLiteral("select E_PASS from employee where emp_no=:emp_no")});
        query.setParam(QStringLiteral("emp_no"), empNo);
        query.open();
        // Empty when the employee has no row.
        return query.eof() ? QString() : query.asString(QStringLiteral("E_PASS"));
    }

    static QByteArray storedPdf(data::Connection& company, const QString& empNo)
    {
        data::Query query(company);
        query.setSql({QStringLiteral("select tpayslip from tpayslip"),
                      QStringLiteral("where empcode=:emp_no and period=:period and cycle=:cycle")});
        query.setParam(QStringLiteral("emp_no"), empNo);
        query.setParam(QStringLiteral("period"), QStringLiteral("202612"));
        query.setParam(QStringLiteral("cycle"), QStringLiteral("E"));
        query.open();
        // Uses the same period and cycle as the demo run; empty bytes when no row matches.
        return query.eof() ? QByteArray() : query.record().asBytes(QStringLiteral("tpayslip"));
    }

    // Restored in cleanupTestCase.
    mode_t m_previousMask = 0;
    // Handed to every writer these tests build; it also rendered the stored PDF.
    PayslipRenderer m_renderer{PayslipLayout()};
    // Default owner password, used unless a test builds its own protector.
    PdfProtector m_protector{PdfProtector::defaultOwnerPassword()};
    QByteArray m_storedPdf;
    std::optional<test::DemoSite> m_site; // one installation for the demo cases
};

QTEST_MAIN(TestPayslipFiles)
#include "tst_PayslipFiles.moc"
