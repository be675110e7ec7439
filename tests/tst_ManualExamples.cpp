/*
 * Checks that the example files printed in the project README parse as the manual intends. Each
 * test pulls an indented block out of the README, writes it into a temporary directory under the
 * file name the program expects, and reads it through the matching reader. It then compares
 * selected fields. manualExample returns an empty array if the README can't be opened or the block
 * isn't found, and the first two tests check for that before reading.
 */
#include "app/StartupSettings.h"
#include "data/DictionaryFile.h"
#include "settings/DispatchSettings.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// The indented example of the manual that starts with firstLine, blank lines inside it included, as the
// file a reader would copy it to.
QByteArray manualExample(const QString& firstLine)
{
    QFile readme(QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/../../README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString manual = QString::fromUtf8(readme.readAll());
    // The first line must carry the four-space indent and end in a newline, so a mention of
    // firstLine in running text doesn't count as the block's start.
    const qsizetype start = manual.indexOf(QStringLiteral("    ") + firstLine + u'\n');
    if (start < 0)
        return {};
    QStringList lines;
    for (const QString& line : manual.mid(start).split(u'\n')) {
        // A nonempty line without the four-space indent ends the block. Blank lines are kept, so a
        // block split by empty lines is taken whole.
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("    ")))
            break;
        lines << line.mid(4);
    }
    // trimmed drops blank lines collected after the block and outer whitespace, then exactly one
    // newline is appended so the file ends like a saved text file.
    return lines.join(u'\n').trimmed().toUtf8() + '\n';
}

// If the file can't be opened, the path is still returned, so the reader under test meets a
// missing file.
QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

} // namespace

// The manual's example files work when copied as they stand: every value reads as the manual means it.
class TestManualExamples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startupFile()
    {
        const QByteArray example = manualExample(QStringLiteral("[PATH]"));
        QVERIFY(example.contains("[SECURITY]"));
        QTemporaryDir dir;
        const StartupSettings s = StartupSettings::read(written(dir, QStringLiteral("VORTAN.ini"), example));
        QVERIFY(s.isDictionaryMode());
        QCOMPARE(s.configDir, QStringLiteral("/srv/quorvel/settings"));
        QCOMPARE(s.dir, QStringLiteral("/srv/payroll/"));
        QCOMPARE(s.tablePassword, QStringLiteral("QUILL7340"));
        QCOMPARE(s.dictionaryUser, QStringLiteral("KELDRAXO5"));
        QCOMPARE(s.serviceId, QStringLiteral("OVERWARD"));
        QCOMPARE(s.pdfOwnerPassword, QStringLiteral("tulip..86420"));
        QCOMPARE(s.scrambleKey, QStringLiteral("Qv#7"));
    }

    void companySettingsFile()
    {
        const QByteArray example =
            manualExample(QStringLiteral("; PEM certificate(s) of the company's own "
                                         "relay, trusted besides the system's (empty or absent:"));
        QVERIFY(!example.isEmpty());
        QTemporaryDir dir;
        // The example begins with a comment line rather than a section header, so a [PROFILE]
        // header is put in front before SettingsStore reads it.
        const QString path = written(dir, QStringLiteral("quorvel_DEMO.ini"), "[PROFILE]\n" + example);
        settings::DispatchSettings read;
        settings::SettingsStore().read(path, QStringLiteral("ADMIN"), read);
        QCOMPARE(read.caFile, QStringLiteral("/srv/quorvel/relay-ca.pem"));
        QCOMPARE(read.maxMessagesPerConnection, 50);
        QCOMPARE(read.pdfEncryption, settings::PdfEncryption::Aes256);
    }

    void dictionaryFile()
    {
        const QByteArray example = manualExample(QStringLiteral("[database]"));
        QTemporaryDir dir;
        const data::DictionaryFile file =
            data::DictionaryFile::read(written(dir, QStringLiteral("ACME.ADD"), example));
        QCOMPARE(file.host, QStringLiteral("db.example.com"));
        QCOMPARE(file.port, QStringLiteral("5432"));
        QCOMPARE(file.dbname, QStringLiteral("payroll_acme"));
        QCOMPARE(file.sslmode, QStringLiteral("verify-full"));
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestManualExamples)
#include "tst_ManualExamples.moc"
