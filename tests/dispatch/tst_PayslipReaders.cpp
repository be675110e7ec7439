#include "app/DemoPayroll.h"
#include "dispatch/documents/DirectPayslipWriter.h"
#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PdfProtector.h"
#include "settings/PdfEncryption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using quorvel::DemoPayroll;
using quorvel::dispatch::DirectPayslipWriter;
using quorvel::dispatch::PayslipLayout;
using quorvel::dispatch::PdfProtector;
using quorvel::settings::PdfEncryption;

Q_DECLARE_METATYPE(PdfEncryption)

// Opens protected payslips of both ciphers in the readers employees use (qpdf, poppler, MuPDF, pdf.js) with
// the employee's password, and checks that a wrong password opens nothing. A reader that is not installed
// skips its rows, naming what is missing; pdf.js comes from npm, which CI cannot reach: point
// QUORVEL_PDFJS_DIR at an installed pdfjs-dist (the package folder, or a folder holding
// node_modules/pdfjs-dist) to include it.

namespace {

enum class Reader { Qpdf, Poppler, MuPdf, PdfJs };

struct Outcome {
    bool ran = false; // the reader could be started at all
    int exitCode = -1;
    QString text; // the text the reader found; empty when it opened nothing
    QString errors;
};

Outcome runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {process.error() != QProcess::FailedToStart,
                -1,
                {},
                QString::fromUtf8(process.readAllStandardError())};
    return {true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString pdfJsPackage()
{
    const QString root = qEnvironmentVariable("QUORVEL_PDFJS_DIR");
    if (root.isEmpty())
        return {};
    for (const QString& candidate : {root, root + QStringLiteral("/node_modules/pdfjs-dist")})
        if (QFileInfo::exists(candidate + QStringLiteral("/legacy/build/pdf.mjs")))
            return QDir(candidate).absolutePath();
    return {};
}

QString nodeProgram()
{
    for (const char* name : {"node", "nodejs"})
        if (const QString found = QStandardPaths::findExecutable(QLatin1String(name)); !found.isEmpty())
            return found;
    return {};
}

// Why the reader cannot be used here; empty when it can.
QString missing(Reader reader)
{
    const auto program = [](const char* name, const char* package) {
        return QStandardPaths::findExecutable(QLatin1String(name)).isEmpty()
                   ? QStringLiteral("%1 is not installed (Debian package %2)")
                         .arg(QLatin1String(name), QLatin1String(package))
                   : QString();
    };
    switch (reader) {
    case Reader::Qpdf:
        return program("qpdf", "qpdf");
    case Reader::Poppler:
        return program("pdftotext", "poppler-utils");
    case Reader::MuPdf:
        return program("mutool", "mupdf-tools");
    case Reader::PdfJs:
        if (nodeProgram().isEmpty())
            return QStringLiteral("node is not installed (Debian package nodejs)");
        if (pdfJsPackage().isEmpty())
            return QStringLiteral("pdf.js is not installed: set QUORVEL_PDFJS_DIR to a folder where "
                                  "`npm install pdfjs-dist` was run (npm cannot be reached in CI)");
        return {};
    }
    return {};
}

// The reader's version as it reports it, for the record of which readers were proven.
QString version(Reader reader)
{
    const auto firstLine = [](const Outcome& outcome) {
        const QString all = outcome.text + outcome.errors;
        return all.section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    switch (reader) {
    case Reader::Qpdf:
        return firstLine(runProgram(QStringLiteral("qpdf"), {QStringLiteral("--version")}));
    case Reader::Poppler:
        return firstLine(runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-v")}));
    case Reader::MuPdf:
        return firstLine(runProgram(QStringLiteral("mutool"), {QStringLiteral("-v")}));
    case Reader::PdfJs: {
        QFile package(pdfJsPackage() + QStringLiteral("/package.json"));
        package.open(QIODevice::ReadOnly);
        const QByteArray json = package.readAll();
        const qsizetype at = json.indexOf("\"version\"");
        return QStringLiteral("pdfjs-dist ") +
               QString::fromUtf8(json.mid(at, 30)).section(QLatin1Char('"'), 3, 3) +
               QStringLiteral(" on node ") +
               firstLine(runProgram(nodeProgram(), {QStringLiteral("--version")}));
    }
    }
    return {};
}

// Opens the file with the password and returns the text the reader shows. qpdf has no text of its own: it
// decrypts the file, and the decrypted copy, now without a password, is read by pdftotext.
Outcome open(Reader reader, const QString& file, const QString& password, const QTemporaryDir& work)
{
    switch (reader) {
    case Reader::Qpdf: {
        const QString decrypted = work.filePath(QStringLiteral("decrypted.pdf"));
        QFile::remove(decrypted);
        Outcome outcome = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--password=") + password,
                                                              QStringLiteral("--decrypt"), file, decrypted});
        if (outcome.exitCode == 0)
            outcome.text = runProgram(QStringLiteral("pdftotext"), {decrypted, QStringLiteral("-")}).text;
        return outcome;
    }
    case Reader::Poppler:
        return runProgram(QStringLiteral("pdftotext"),
                          {QStringLiteral("-upw"), password, file, QStringLiteral("-")});
    case Reader::MuPdf:
        return runProgram(QStringLiteral("mutool"),
                          {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                           QStringLiteral("txt"), QStringLiteral("-p"), password, QStringLiteral("-o"),
                           QStringLiteral("-"), file});
    case Reader::PdfJs:
        return runProgram(nodeProgram(), {QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/pdfjs-text.mjs"),
                                          pdfJsPackage(), file, password});
    }
    return {};
}

} // namespace

class TestPayslipReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A demo employee whose password is the identity-card number, as most offices set it.
        m_employee = DemoPayroll::employee(QStringLiteral("A"), 17);
        const QString text = DemoPayroll::payslipText(QStringLiteral("Demo Company"), m_employee,
                                                      DemoPayroll::currentPeriod(), QStringLiteral("E"));
        const std::unique_ptr<DirectPayslipWriter> writer =
            DirectPayslipWriter::make(PayslipLayout(QImage()));
        QVERIFY(writer);
        for (PdfEncryption encryption : {PdfEncryption::Aes128, PdfEncryption::Aes256}) {
            const PdfProtector protector(PdfProtector::defaultOwnerPassword(), encryption);
            const QString path =
                m_dir.filePath(quorvel::settings::PdfEncryptionText::of(encryption) + QStringLiteral(".pdf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(writer->write(text, protector, m_employee.identityCard, path));
        }
    }

    void opensWithTheEmployeesPasswordOnly_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<PdfEncryption>("encryption");
        const std::pair<const char*, Reader> readers[] = {{"qpdf", Reader::Qpdf},
                                                          {"poppler", Reader::Poppler},
                                                          {"MuPDF", Reader::MuPdf},
                                                          {"pdf.js", Reader::PdfJs}};
        for (const auto& [name, reader] : readers) {
            QTest::addRow("%s, AES-128", name) << reader << PdfEncryption::Aes128;
            QTest::addRow("%s, AES-256", name) << reader << PdfEncryption::Aes256;
        }
    }
    void opensWithTheEmployeesPasswordOnly()
    {
        QFETCH(Reader, reader);
        QFETCH(PdfEncryption, encryption);
        if (const QString why = missing(reader); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (encryption == PdfEncryption::Aes128)
            qInfo("%s", qPrintable(version(reader)));
        const QString file =
            m_dir.filePath(quorvel::settings::PdfEncryptionText::of(encryption) + QStringLiteral(".pdf"));

        const Outcome opened = open(reader, file, m_employee.identityCard, m_dir);
        QVERIFY2(opened.ran, "the reader could not be started");
        QVERIFY2(opened.exitCode == 0, qPrintable(opened.errors));
        // Readers lay out the blanks of the fixed-width lines each their own way.
        const QString shown = opened.text.simplified();
        QVERIFY2(shown.contains(QStringLiteral("Name : ") + m_employee.name), qPrintable(opened.text));
        QVERIFY(shown.contains(QStringLiteral("NET PAY")));

        // One character off, and the number without its dashes: both must open nothing.
        QString wrong = m_employee.identityCard;
        wrong.back() = wrong.back() == u'0' ? u'1' : u'0';
        for (const QString& password : {wrong, QString(m_employee.identityCard).remove(u'-')}) {
            const Outcome refused = open(reader, file, password, m_dir);
            QVERIFY2(refused.exitCode != 0, qPrintable(password));
            QVERIFY(!refused.text.contains(m_employee.name));
        }
    }

private:
    QTemporaryDir m_dir;
    DemoPayroll::Employee m_employee;
};

QTEST_MAIN(TestPayslipReaders)
#include "tst_PayslipReaders.moc"
