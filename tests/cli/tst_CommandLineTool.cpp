/*
 * Runs the tool through test::runTool and checks what a user meets: usage errors with status 2 and
 * a telling message, the company list of a demo site as text and as JSON, status 1 for a missing
 * installation, and demo-install. For demo-install it checks the owner-only modes of the created
 * folder and refusal of a folder that already holds files. Each test function builds its own
 * temporary folder or demo site, so the functions share no state and may run in any order.
 */
#include "DemoSite.h"
#include "support/FileMode.h"
#include "support/cli/ToolRun.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;

// The tool as a user meets it: help, usage errors and the installation commands.
class TestCommandLineTool : public QObject {
    Q_OBJECT

    using Outcome = test::ToolRun;

    // The fixed second argument is the same on every call, so the results depend only on the given
    // arguments.
    static Outcome run(const QStringList& arguments)
    {
        return test::runTool(arguments, QStringLiteral("/nonexistent"));
    }

private Q_SLOTS:
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        // The expected text is looked for in standard output and error together, so a row does not
        // fix which stream carries it.
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("help lists commands")
            << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("demo-install");
        // A run with no command at all is a usage error that prints the usage line.
        QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("Usage: quorvel-cli");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2
                                         << QStringLiteral("unknown command 'frobnicate'");
        QTest::newRow("command help") << QStringList{QStringLiteral("companies"), QStringLiteral("--help")}
                                      << 0 << QStringLiteral("--format");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("companies"), QStringLiteral("--bogus")}
                                        << 2 << QStringLiteral("bogus");
        QTest::newRow("bad format") << QStringList{QStringLiteral("companies"), QStringLiteral("--format"),
                                                   QStringLiteral("xml")}
                                    << 2 << QStringLiteral("unknown format 'xml'");
        // "--ini" as the last argument lacks its value.
        QTest::newRow("--ini without file")
            << QStringList{QStringLiteral("--ini")} << 2 << QStringLiteral("--ini needs a file name");
        // The folder is never created: the option's value "many" is rejected first.
        QTest::newRow("demo-install employees")
            << QStringList{QStringLiteral("demo-install"), QStringLiteral("/tmp/x"),
                           QStringLiteral("--employees"), QStringLiteral("many")}
            << 2 << QStringLiteral("--employees must be a number");
        // "db" alone does not have the HOST:PORT/DBNAME form the error message names.
        QTest::newRow("demo-install dictionary")
            << QStringList{QStringLiteral("demo-install"), QStringLiteral("/tmp/x"),
                           QStringLiteral("--dictionary"), QStringLiteral("db")}
            << 2 << QStringLiteral("HOST:PORT/DBNAME");
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, expectedText);
        const Outcome outcome = run(arguments);
        QCOMPARE(outcome.status, status);
        QVERIFY2((outcome.out + outcome.err).contains(expectedText), qPrintable(outcome.out + outcome.err));
    }

    void companiesOfTheDemo()
    {
        // The default demo site; its first company is DEMO, and the company list has exactly two
        // entries.
        test::DemoSite site;
        const Outcome text = run({QStringLiteral("--ini"), site.iniPath(), QStringLiteral("companies")});
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.contains(QLatin1String("DEMO")) &&
                     text.out.contains(QLatin1String("Total Staff: 52")),
                 qPrintable(text.out));

        const Outcome json = run({QStringLiteral("--ini"), site.iniPath(), QStringLiteral("companies"),
                                  QStringLiteral("--format"), QStringLiteral("json")});
        // Output that is not a JSON array gives an empty array here, so the size check fails
        // instead of crashing.
        const QJsonArray companies = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(companies.size(), 2);
        QCOMPARE(companies[0].toObject()[QStringLiteral("code")].toString(), QStringLiteral("DEMO"));
        // QJsonValue::toInt returns 0 for a string, so a staff count printed as "12" in quotes
        // would fail this check.
        QCOMPARE(companies[1].toObject()[QStringLiteral("staff")].toInt(), 12); // a number, not a text
    }

    void missingInstallationIsAnError()
    {
        QTemporaryDir dir;
        // Points --ini at a file that does not exist in an empty folder.
        const Outcome outcome = run({QStringLiteral("--ini"), dir.filePath(QStringLiteral("VORTAN.ini")),
                                     QStringLiteral("companies")});
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains(QLatin1String("holds no payroll.db")), qPrintable(outcome.err));
    }

    // Payroll data, passwords and the settings folder: nothing of the installation is open to others,
    // whatever the umask.
    void demoInstallationIsItsOwnersOnly()
    {
        QTemporaryDir dir;
        // The site folder does not exist yet; demo-install creates it.
        const QString site = dir.filePath(QStringLiteral("site"));
        const Outcome outcome =
            run({QStringLiteral("demo-install"), site, QStringLiteral("--employees"), QStringLiteral("10")});
        QCOMPARE(outcome.status, 0);
        // Octal modes: 0700 is owner read, write and execute, 0600 owner read and write.
        QCOMPARE(test::fileMode(site), 0700);
        int files = 0;
        // Hidden entries and subfolders are included, so no file escapes the mode check.
        QDirIterator entries(site, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry = entries.nextFileInfo();
            const int expected = entry.isDir() ? 0700 : 0600;
            QVERIFY2(test::fileMode(entry.filePath()) == expected,
                     qPrintable(QStringLiteral("%1 has mode %2")
                                    .arg(entry.filePath())
                                    .arg(test::fileMode(entry.filePath()), 0, 8)));
            files += entry.isFile() ? 1 : 0;
        }
        // At least three files must be found, so an install that wrote almost nothing cannot pass
        // on modes alone.
        QVERIFY(files >= 3); // VORTAN.ini, the master list, the companies' databases
    }

    void demoInstallRefusesAFullFolder()
    {
        QTemporaryDir dir;
        // The temporary QFile closes at the end of the statement and leaves an empty keep.txt,
        // which is enough to make the folder not empty.
        QFile(dir.filePath(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly);
        const Outcome outcome = run({QStringLiteral("demo-install"), dir.path()});
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.contains(QLatin1String("is not empty")), qPrintable(outcome.err));
    }
};

QTEST_MAIN(TestCommandLineTool)
#include "tst_CommandLineTool.moc"
