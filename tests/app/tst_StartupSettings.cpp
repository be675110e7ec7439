/*
 * Tests how StartupSettings reads the VORTAN.ini start-up file and how Installation turns that
 * file's folder and PATH entries into company folders. Each test writes its own file into a
 * QTemporaryDir through writeIni, so tests share no files and each folder is removed when its test
 * ends. Settings absent from the file keep built-in defaults, while a key written with an empty
 * value replaces its default with an empty string.
 */
#include "app/Installation.h"
#include "app/StartupSettings.h"
#include "common/QuorvelError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestStartupSettings : public QObject {
    Q_OBJECT

    static QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
    {
        // Installation::locate is given this path below, and the program folder is taken to be the
        // folder it lies in.
        const QString path = dir.filePath(QStringLiteral("VORTAN.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }

private Q_SLOTS:
    void missingFileGivesDefaults()
    {
        // A path that does not exist gives the defaults rather than an error.
        const StartupSettings s = StartupSettings::read(QStringLiteral("/nonexistent/VORTAN.ini"));
        QCOMPARE(s.dictionary, QString());
        QCOMPARE(s.dir, QString());
        QVERIFY(!s.isDictionaryMode());
        QCOMPARE(s.tablePassword, QStringLiteral("QUILL7340"));
        QCOMPARE(s.dictionaryUser, QStringLiteral("KELDRAXO5"));
        QCOMPARE(s.dictionaryPassword, QStringLiteral("QWINTOLARKE"));
        QCOMPARE(s.serviceId, QStringLiteral("OVERWARD"));
        QCOMPARE(s.servicePassword, QStringLiteral("5286wqkd71"));
        QCOMPARE(s.pdfOwnerPassword, QStringLiteral("tulip..86420"));
    }

    // A start-up file that is there but cannot be read is not taken for a missing one: the defaults
    // would quietly point the program at another base folder and other secrets.
    void unreadableFileIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORTAN.ini"));
        // A folder with the file's name makes the path exist while it cannot be read as a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("VORTAN.ini")));
        try {
            StartupSettings::read(path);
            QFAIL("a folder was read as the start-up file");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(),
                     QStringLiteral("Cannot read file %1: it is a folder, not a file").arg(path));
        }
    }

    void securityKeysOverrideAndEmptyDisables()
    {
        QTemporaryDir dir;
        const QString path =
            writeIni(dir, "[path]\r\ndictionary=yes\r\n[SECURITY]\r\nTABLE_PASSWORD=other\r\n"
                          "SERVICE_ID=\r\n");
        const StartupSettings s = StartupSettings::read(path);
        QCOMPARE(s.dictionary, QStringLiteral("yes"));
        QVERIFY(!s.isDictionaryMode()); // only "YES" exactly selects dictionary mode
        QCOMPARE(s.tablePassword, QStringLiteral("other"));
        // The empty SERVICE_ID replaces its default with an empty string, while SERVICE_PASSWORD,
        // absent from the file, keeps its default.
        QCOMPARE(s.serviceId, QString());
        QCOMPARE(s.servicePassword, QStringLiteral("5286wqkd71"));
    }

    void companyPaths_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected"); // %1 = the ini file's folder
        const QString sep = QDir::separator();
        // The company folder is DIR, or the program folder plus a separator when DIR is empty,
        // followed by "COMPANY", a separator and the code.
        QTest::newRow("empty DIR: program folder")
            << QByteArray("[PATH]\nDIR=\n") << "%1" + sep + "COMPANY" + sep + "ACME";
        // No separator is added after DIR, so "/srv/PAY" runs straight into "COMPANY".
        QTest::newRow("DIR joined as written")
            << QByteArray("[PATH]\nDIR=/srv/PAY\n") << "/srv/PAYCOMPANY" + sep + "ACME";
        QTest::newRow("DIR with separator")
            << QByteArray("[PATH]\nDIR=/srv/PAY/\n") << "/srv/PAY/COMPANY" + sep + "ACME";
        // In dictionary mode the path goes one level further, to the code with ".ADD" inside the
        // company folder.
        QTest::newRow("dictionary") << QByteArray("[PATH]\nDICTIONARY=YES\nDIR=/srv/PAY/\n")
                                    << "/srv/PAY/COMPANY" + sep + "ACME" + sep + "ACME.ADD";
    }
    void companyPaths()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const Installation installation =
            Installation::locate(QStringLiteral("/elsewhere"), writeIni(dir, ini));
        // The program folder comes from the ini file's folder, not from the "/elsewhere" first
        // argument.
        QCOMPARE(installation.programFolder(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(installation.companyPath(QStringLiteral("ACME")),
                 expected.arg(installation.programFolder()));
    }
};

QTEST_GUILESS_MAIN(TestStartupSettings)
#include "tst_StartupSettings.moc"
