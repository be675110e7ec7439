/*
 * Tests PdfProtector, which encrypts a plain PDF with an employee password and an owner password,
 * either as bytes (protect) or into a file (protectFileTo). The fixture is a one-page PDF drawn
 * with QPdfWriter. It is checked through pdftotext and qpdf run as tools, and through the qpdf
 * library in-process, which accepts exact password bytes. The tests cover which passwords open the
 * result, the cipher and permissions per PdfEncryption, how non-ASCII passwords are encoded, error
 * codes and two-line messages, and owner-only files with no leftovers after a failure.
 * initTestCase writes one protected file that several tests share.
 */
#include "dispatch/documents/PdfProtector.h"
#include "support/ToolRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <qpdf/QPDF.hh>
#include <sys/resource.h>
#include <sys/stat.h>

using quorvel::QuorvelError;
using quorvel::dispatch::PdfProtector;
using quorvel::settings::PdfEncryption;

Q_DECLARE_METATYPE(PdfEncryption)

namespace {

// Drawn into the fixture; finding it in extracted text shows the file was opened.
const QString PayslipText = QStringLiteral("Net pay for A-0017 period 201106");
// Mixes letters, digits and symbols; the wrong-password and prefix rows are built from it.
const QString EmployeePassword = QStringLiteral("aB3$kq!9");

QByteArray onePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        painter.drawText(QPointF(200, 400), PayslipText);
    }
    return buffer.data();
}

using quorvel::test::runTool;
using quorvel::test::ToolResult;

mode_t fileMode(const QString& path)
{
    struct stat info {};
    // A failed stat gives 0, so a missing file never passes a 0600 check.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    // Keeps the permission bits only, without the file-type bits.
    return info.st_mode & 07777;
}

// Opens the protected bytes in process with an exact byte string as password, as a reader does.
bool opensWithPassword(const QByteArray& pdf, const std::string& password)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf throws when the password does not open the file; any exception counts as not
        // opening. The bytes of the std::string are passed unchanged.
        document.processMemoryFile("check", pdf.constData(), static_cast<size_t>(pdf.size()),
                                   password.c_str());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

class TestPdfProtector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_plainPdf = onePagePdf();
        QVERIFY(m_plainPdf.startsWith("%PDF-"));
        // The fixture must be readable as plain text first, or the checks below would prove nothing.
        const QString plainPath = m_dir.filePath(QStringLiteral("plain.pdf"));
        QFile plain(plainPath);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(m_plainPdf);
        plain.close();
        // Checks the plain fixture first, so a later failure to find the text can only come from
        // the protection.
        QVERIFY(runTool(QStringLiteral("pdftotext"), {plainPath, QStringLiteral("-")})
                    .output.contains(PayslipText));

        // Shared by readerNeedsAPasswordToOpen and writtenFileIsOwnerOnly.
        m_protectedPath = m_dir.filePath(QStringLiteral("A0017_payadvice_201106.pdf"));
        PdfProtector(PdfProtector::defaultOwnerPassword())
            .protectFileTo(m_plainPdf, EmployeePassword, m_protectedPath);
    }

    void defaultOwnerPasswordIsTheOfficeDefault()
    {
        // The owner password is a fixed value that the other tests also use directly.
        QCOMPARE(PdfProtector::defaultOwnerPassword(), QStringLiteral("tulip..86420"));
    }

    void readerNeedsAPasswordToOpen_data()
    {
        QTest::addColumn<QStringList>("passwordArguments");
        QTest::addColumn<bool>("opens");
        QTest::newRow("employee password") << QStringList{QStringLiteral("-upw"), EmployeePassword} << true;
        // The owner password, given with -opw, also opens the file.
        QTest::newRow("owner password")
            << QStringList{QStringLiteral("-opw"), QStringLiteral("tulip..86420")} << true;
        QTest::newRow("no password") << QStringList{} << false;
        QTest::newRow("wrong password")
            << QStringList{QStringLiteral("-upw"), QStringLiteral("aB3$kq!8")} << false;
        QTest::newRow("password prefix")
            << QStringList{QStringLiteral("-upw"), QStringLiteral("aB3$")} << false;
    }
    void readerNeedsAPasswordToOpen()
    {
        QFETCH(QStringList, passwordArguments);
        QFETCH(bool, opens);
        const ToolResult result =
            runTool(QStringLiteral("pdftotext"),
                    passwordArguments + QStringList{m_protectedPath, QStringLiteral("-")});
        // Exit status and extracted text must both agree with the expected outcome.
        QCOMPARE(result.exitCode == 0, opens);
        QCOMPARE(result.output.contains(PayslipText), opens);
    }

    // Both ciphers grant the same: printing, and nothing else.
    void protectionIsTheChosenAesWithPrintingOnly_data()
    {
        QTest::addColumn<PdfEncryption>("encryption");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("cipherLines");
        // AES-128 gives a 1.6 header and revision 4 with AESv2 for streams, strings and files.
        QTest::newRow("AES-128") << PdfEncryption::Aes128 << QByteArray("%PDF-1.6")
                                 << QStringList{QStringLiteral("R = 4"),
                                                QStringLiteral("stream encryption method: AESv2"),
                                                QStringLiteral("string encryption method: AESv2"),
                                                QStringLiteral("file encryption method: AESv2")};
        // AES-256 gives a 1.7 header and revision 6 with AESv3.
        QTest::newRow("AES-256") << PdfEncryption::Aes256 << QByteArray("%PDF-1.7")
                                 << QStringList{QStringLiteral("R = 6"),
                                                QStringLiteral("stream encryption method: AESv3"),
                                                QStringLiteral("string encryption method: AESv3"),
                                                QStringLiteral("file encryption method: AESv3")};
    }
    void protectionIsTheChosenAesWithPrintingOnly()
    {
        QFETCH(PdfEncryption, encryption);
        QFETCH(QByteArray, header);
        QFETCH(QStringList, cipherLines);
        const QString path = m_dir.filePath(QStringLiteral("cipher.pdf"));
        PdfProtector(PdfProtector::defaultOwnerPassword(), encryption)
            .protectFileTo(m_plainPdf, EmployeePassword, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first 8 bytes hold the version header.
        QVERIFY(file.read(8).startsWith(header));

        const QString password = QStringLiteral("--password=") + EmployeePassword;
        // qpdf --check proves the structure is sound once opened with the employee password.
        QCOMPARE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), password, path}).exitCode, 0);
        const ToolResult shown =
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), password, path});
        QCOMPARE(shown.exitCode, 0);
        // The same permission lines are expected for both ciphers.
        const QStringList expected =
            cipherLines + QStringList{
                              QStringLiteral("print low resolution: allowed"),
                              QStringLiteral("print high resolution: allowed"),
                              QStringLiteral("extract for any purpose: not allowed"),
                              QStringLiteral("modify document assembly: not allowed"),
                              QStringLiteral("modify forms: not allowed"),
                              QStringLiteral("modify annotations: not allowed"),
                              QStringLiteral("modify other: not allowed"),
                              QStringLiteral("modify anything: not allowed"),
                          };
        for (const QString& line : expected) {
            QVERIFY2(shown.output.contains(line),
                     qPrintable(line + QStringLiteral("\n---\n") + shown.output));
        }
        // The office's owner password opens it too, whichever cipher.
        QCOMPARE(runTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--check"), QStringLiteral("--password=tulip..86420"), path})
                     .exitCode,
                 0);
    }

    // Letters outside ASCII must reach the file in PDFDocEncoding, the only form R4 readers try.
    void passwordIsStoredInPdfDocEncoding()
    {
        const QByteArray protectedPdf = PdfProtector(PdfProtector::defaultOwnerPassword())
                                            .protect(m_plainPdf, QStringLiteral("p\u00E4ss\u00F6"));
        // ä and ö have the same byte values in PDFDocEncoding and Latin-1, 0xE4 and 0xF6.
        QVERIFY(opensWithPassword(protectedPdf, "p\xE4ss\xF6"));
        QVERIFY(!opensWithPassword(protectedPdf, "p\xC3\xA4ss\xC3\xB6")); // the UTF-8 bytes
        // An empty password must not open it either.
        QVERIFY(!opensWithPassword(protectedPdf, ""));
    }

    // AES-256 takes UTF-8: the PDFDocEncoding bytes AES-128 uses must not be what opens it.
    void aes256PasswordIsStoredInUtf8()
    {
        const QByteArray protectedPdf =
            PdfProtector(PdfProtector::defaultOwnerPassword(), PdfEncryption::Aes256)
                .protect(m_plainPdf, QStringLiteral("p\u00E4ss\u00F6"));
        // The UTF-8 bytes open it and the one-byte Latin-1 form does not, the reverse of AES-128.
        QVERIFY(opensWithPassword(protectedPdf, "p\xC3\xA4ss\xC3\xB6"));
        QVERIFY(!opensWithPassword(protectedPdf, "p\xE4ss\xF6"));
    }

    // A password AES-128 cannot carry is refused for AES-256 as well, so that switching the cipher never
    // locks anyone out.
    void aes256RefusesWhatAes128CannotCarry()
    {
        const PdfProtector protector(PdfProtector::defaultOwnerPassword(), PdfEncryption::Aes256);
        try {
            protector.protect(m_plainPdf, QStringLiteral("ok\u5BC6"));
            QFAIL("no error was raised");
        } catch (const PdfProtector::Error& e) {
            // The code matches the code 3 rows in failures_data.
            QCOMPARE(e.code(), PdfProtector::PasswordNotEncodable);
        }
    }

    // Each call encrypts afresh: the same document and password must not give the same bytes.
    void protectingTwiceGivesDifferentFiles()
    {
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        // Compares two whole byte arrays from identical input.
        QVERIFY(protector.protect(m_plainPdf, EmployeePassword) !=
                protector.protect(m_plainPdf, EmployeePassword));
    }

    void ownerPasswordOutsidePdfDocEncodingIsRefused()
    {
        // The owner password is checked when the protector is built, before any document is seen.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, PdfProtector(QStringLiteral("\u5BC6\u7801")));
    }

    // The fixed first line tells the office which file failed; the second line says why, and never shows
    // the password.
    void failures_data()
    {
        // Codes seen here: 1 empty input, 2 unreadable input, 3 unencodable password, 5 write
        // failure.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause"); // the second line starts with it; %1 = the output path
        const QByteArray pdf = onePagePdf();
        // Protected with a different owner password and user password "x", so it needs a password
        // to read and gets code 2.
        const QByteArray alreadyProtected =
            PdfProtector(QStringLiteral("owner")).protect(pdf, QStringLiteral("x"));
        const QString unreadable =
            QStringLiteral("The payslip is not a PDF that can be read without a password: ");
        const QString unencodable =
            QStringLiteral("The employee's password holds the character %1, which a PDF "
                           "password cannot carry; give the employee a password without it.");
        QTest::newRow("empty input") << QByteArray() << EmployeePassword << QStringLiteral("out.pdf") << 1
                                     << QStringLiteral(
                                            "The payslip PDF to protect is empty (0 bytes); a stored "
                                            "payslip PDF may have been saved without content.");
        // The explicit length of 25 leaves the trailing NUL out.
        QTest::newRow("garbage input") << QByteArray("this is not a PDF at all\n", 25) << EmployeePassword
                                       << QStringLiteral("out.pdf") << 2 << unreadable;
        // The first 20 bytes of a real PDF, whose header still looks valid.
        QTest::newRow("truncated PDF")
            << pdf.left(20) << EmployeePassword << QStringLiteral("out.pdf") << 2 << unreadable;
        QTest::newRow("input needs a password")
            << alreadyProtected << EmployeePassword << QStringLiteral("out.pdf") << 2 << unreadable;
        QTest::newRow("password outside PDFDocEncoding")
            << pdf << QStringLiteral("ok\u5BC6\u7801") << QStringLiteral("out.pdf") << 3
            << unencodable.arg(QStringLiteral("\"\u5BC6\" (U+5BC6)"));
        QTest::newRow("Latin-1 passes, Greek does not")
            << pdf << QStringLiteral("caf\u00E9\u03A9x") << QStringLiteral("out.pdf") << 3
            << unencodable.arg(QStringLiteral("\"\u03A9\" (U+03A9)"));
        QTest::newRow("password with a NUL")
            << pdf << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << QStringLiteral("out.pdf") << 3
            << unencodable.arg(QStringLiteral("U+0000"));
        // The subfolder does not exist.
        QTest::newRow("folder missing") << pdf << EmployeePassword << QStringLiteral("missing/out.pdf") << 5
                                        << QStringLiteral("No such file or directory. Save to File %1");
        // "taken" is the folder made in failures().
        QTest::newRow("target is a folder") << pdf << EmployeePassword << QStringLiteral("taken") << 5
                                            << QStringLiteral("Is a directory. Save to File %1");
        // Root ignores permission bits; a "folder" that is a regular file is refused to anyone.
        QTest::newRow("folder is a file") << pdf << EmployeePassword << QStringLiteral("plain/out.pdf") << 5
                                          << QStringLiteral("Not a directory. Save to File %1");
    }
    void failures()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        QFETCH(QString, outName);
        QFETCH(int, code);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        // Fixtures for the write-failure rows; the final listing expects exactly these two
        // entries.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString outPath = dir.filePath(outName);
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        try {
            protector.protectFileTo(input, password, outPath);
            QFAIL("no error was raised");
        } catch (const PdfProtector::Error& e) {
            const QStringList lines = e.text().split(QLatin1Char('\n'));
            // Exactly two lines: the fixed header, then the cause.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0], QStringLiteral("Error %1 The document could not be encrypted! Filename : %2")
                                   .arg(code)
                                   .arg(outPath));
            // The cause is matched as a prefix; %1 is filled with the full output path.
            const QString expectedCause = cause.contains(QLatin1String("%1")) ? cause.arg(outPath) : cause;
            QVERIFY2(lines[1].startsWith(expectedCause), qPrintable(lines[1]));
            QCOMPARE(int(e.code()), code);
            // The password never appears in the message.
            QVERIFY(!e.text().contains(password));
        }
        // Nothing half-done is left: only what the fixture made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("plain"), QStringLiteral("taken")}));
    }

    // A write the system cuts short (here by the file-size limit; a full disk takes the same path) says the
    // system's reason and removes the partial file.
    void writeCutShortNamesTheReason()
    {
        QTemporaryDir dir;
        const QString outPath = dir.filePath(QStringLiteral("out.pdf"));
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        rlimit previous{};
        // Keeps the current limit so it can be restored.
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
        // SIGXFSZ would otherwise end the process when the limit is passed; ignored, the write
        // fails with an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // A soft limit of 100 bytes, smaller than the protected PDF, cuts the write short.
        small.rlim_cur = 100;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString text;
        try {
            protector.protectFileTo(m_plainPdf, EmployeePassword, outPath);
        } catch (const PdfProtector::Error& e) {
            text = e.text();
        }
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        // The cause line carries the system's text for a file-size error.
        QCOMPARE(text, QStringLiteral("Error 5 The document could not be encrypted! Filename : %1\n"
                                      "File too large. Save to File %1")
                           .arg(outPath));
        // The partial file has been removed, leaving the folder empty.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The file written in initTestCase.
    void writtenFileIsOwnerOnly() { QCOMPARE(fileMode(m_protectedPath), mode_t(0600)); }

    // An older attachment of the same name, readable by all, is replaced by an owner-only file, whatever
    // the process's umask.
    void replacingAFileKeepsItOwnerOnly()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        // Readable by all before the replacement.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        // With umask 0, any mode left to the umask would show up as wider than 0600.
        const mode_t previousMask = ::umask(0);
        PdfProtector(PdfProtector::defaultOwnerPassword()).protectFileTo(m_plainPdf, EmployeePassword, path);
        ::umask(previousMask);

        QCOMPARE(fileMode(path), mode_t(0600));
        QFile replaced(path);
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        // The new content is in place and opens with the employee password.
        QVERIFY(opensWithPassword(replaced.readAll(), EmployeePassword.toStdString()));
        // Any other file whose name starts with replaced.pdf, such as a leftover temporary one,
        // would push the count above 1.
        QCOMPARE(QDir(m_dir.path())
                     .entryList({QStringLiteral("replaced.pdf*")}, QDir::Files | QDir::Hidden)
                     .size(),
                 1);
    }

private:
    QTemporaryDir m_dir;
    // The unprotected fixture made in initTestCase and reused by most tests.
    QByteArray m_plainPdf;
    QString m_protectedPath;
};

QTEST_MAIN(TestPdfProtector)
#include "tst_PdfProtector.moc"
