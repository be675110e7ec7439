#include "dispatch/PdfProtector.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qpdf/QPDF.hh>
#include <sys/stat.h>

using quorvel::QuorvelError;
using quorvel::dispatch::PdfProtector;

namespace {

const QString PayslipText = QStringLiteral("Net pay for A-0017 period 201106");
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

struct ToolResult {
    int exitCode;
    QString output;
};

ToolResult runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return {-1, QString::fromLocal8Bit(process.readAllStandardError())};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

mode_t fileMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// Opens the protected bytes in process with an exact byte string as password, as a reader does.
bool opensWithPassword(const QByteArray& pdf, const std::string& password)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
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
        QVERIFY(runTool(QStringLiteral("pdftotext"), {plainPath, QStringLiteral("-")})
                    .output.contains(PayslipText));

        m_protectedPath = m_dir.filePath(QStringLiteral("A0017_payadvice_201106.pdf"));
        PdfProtector(PdfProtector::defaultOwnerPassword())
            .protectFileTo(m_plainPdf, EmployeePassword, m_protectedPath);
    }

    void defaultOwnerPasswordIsTheOfficeDefault()
    {
        QCOMPARE(PdfProtector::defaultOwnerPassword(), QStringLiteral("tulip..86420"));
    }

    void readerNeedsAPasswordToOpen_data()
    {
        QTest::addColumn<QStringList>("passwordArguments");
        QTest::addColumn<bool>("opens");
        QTest::newRow("employee password") << QStringList{QStringLiteral("-upw"), EmployeePassword} << true;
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
        QCOMPARE(result.exitCode == 0, opens);
        QCOMPARE(result.output.contains(PayslipText), opens);
    }

    void protectionIsAes128WithPrintingOnly()
    {
        QFile file(m_protectedPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(8).startsWith("%PDF-1.6"));

        const QString password = QStringLiteral("--password=") + EmployeePassword;
        QCOMPARE(
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), password, m_protectedPath}).exitCode,
            0);
        const ToolResult shown =
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), password, m_protectedPath});
        QCOMPARE(shown.exitCode, 0);
        const QStringList expected{
            QStringLiteral("R = 4"),
            QStringLiteral("print low resolution: allowed"),
            QStringLiteral("print high resolution: allowed"),
            QStringLiteral("extract for any purpose: not allowed"),
            QStringLiteral("modify document assembly: not allowed"),
            QStringLiteral("modify forms: not allowed"),
            QStringLiteral("modify annotations: not allowed"),
            QStringLiteral("modify other: not allowed"),
            QStringLiteral("modify anything: not allowed"),
            QStringLiteral("stream encryption method: AESv2"),
            QStringLiteral("string encryption method: AESv2"),
            QStringLiteral("file encryption method: AESv2"),
        };
        for (const QString& line : expected) {
            QVERIFY2(shown.output.contains(line),
                     qPrintable(line + QStringLiteral("\n---\n") + shown.output));
        }
    }

    // Letters outside ASCII must reach the file in PDFDocEncoding, the only form R4 readers try.
    void passwordIsStoredInPdfDocEncoding()
    {
        const QByteArray protectedPdf = PdfProtector(PdfProtector::defaultOwnerPassword())
                                            .protect(m_plainPdf, QStringLiteral("p\u00E4ss\u00F6"));
        QVERIFY(opensWithPassword(protectedPdf, "p\xE4ss\xF6"));
        QVERIFY(!opensWithPassword(protectedPdf, "p\xC3\xA4ss\xC3\xB6")); // the UTF-8 bytes
        QVERIFY(!opensWithPassword(protectedPdf, ""));
    }

    // Each call encrypts afresh: the same document and password must not give the same bytes.
    void protectingTwiceGivesDifferentFiles()
    {
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        QVERIFY(protector.protect(m_plainPdf, EmployeePassword) !=
                protector.protect(m_plainPdf, EmployeePassword));
    }

    void ownerPasswordOutsidePdfDocEncodingIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(QuorvelError, PdfProtector(QStringLiteral("\u5BC6\u7801")));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outName");
        QTest::addColumn<int>("code");
        const QByteArray pdf = onePagePdf();
        const QByteArray alreadyProtected =
            PdfProtector(QStringLiteral("owner")).protect(pdf, QStringLiteral("x"));
        QTest::newRow("empty input") << QByteArray() << EmployeePassword << QStringLiteral("out.pdf") << 1;
        QTest::newRow("garbage input") << QByteArray("this is not a PDF at all\n", 25) << EmployeePassword
                                       << QStringLiteral("out.pdf") << 2;
        QTest::newRow("truncated PDF") << pdf.left(20) << EmployeePassword << QStringLiteral("out.pdf") << 2;
        QTest::newRow("input needs a password")
            << alreadyProtected << EmployeePassword << QStringLiteral("out.pdf") << 2;
        QTest::newRow("password outside PDFDocEncoding")
            << pdf << QStringLiteral("\u5BC6\u7801") << QStringLiteral("out.pdf") << 3;
        QTest::newRow("password with a NUL") << pdf << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")
                                             << QStringLiteral("out.pdf") << 3;
        QTest::newRow("folder missing") << pdf << EmployeePassword << QStringLiteral("missing/out.pdf") << 5;
        QTest::newRow("target is a folder") << pdf << EmployeePassword << QStringLiteral("taken") << 5;
    }
    void failures()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        QFETCH(QString, outName);
        QFETCH(int, code);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        const QString outPath = dir.filePath(outName);
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        try {
            protector.protectFileTo(input, password, outPath);
            QFAIL("no error was raised");
        } catch (const PdfProtector::Error& e) {
            QCOMPARE(e.text(), QStringLiteral("Error %1 The document could not be encrypted! Filename : %2")
                                   .arg(code)
                                   .arg(outPath));
            QCOMPARE(int(e.code()), code);
            QVERIFY(!e.detail().isEmpty());
            QVERIFY(!e.detail().contains(password) || password.isEmpty());
        }
        // Nothing half-done is left: only the folder the fixture made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("taken")});
    }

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
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        const mode_t previousMask = ::umask(0);
        PdfProtector(PdfProtector::defaultOwnerPassword()).protectFileTo(m_plainPdf, EmployeePassword, path);
        ::umask(previousMask);

        QCOMPARE(fileMode(path), mode_t(0600));
        QFile replaced(path);
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        QVERIFY(opensWithPassword(replaced.readAll(), EmployeePassword.toStdString()));
        QCOMPARE(QDir(m_dir.path())
                     .entryList({QStringLiteral("replaced.pdf*")}, QDir::Files | QDir::Hidden)
                     .size(),
                 1);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_plainPdf;
    QString m_protectedPath;
};

QTEST_MAIN(TestPdfProtector)
#include "tst_PdfProtector.moc"
