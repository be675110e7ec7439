/*
 * Checks the tool's help, version and error texts as a user sees them, through test::runTool,
 * which returns the exit status and the standard output and error. A data slot builds one row for
 * the top-level --help and one per entry of kCommands. Each row must exit 0, leave standard error
 * empty and match its golden file. Each command's help must also start with its own usage line and
 * equal the output of "help COMMAND". Two further slots check the version and error prefixes and
 * which argument lists drawsDocuments reports as drawing.
 */
#include "cli/CommandLineTool.h"
#include "support/GoldenFile.h"
#include "support/cli/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvel;
using Outcome = quorvel::test::ToolRun;

namespace {

// Every run passes the same fixed path as runTool's second argument, so the outcomes depend only
// on the arguments given.
Outcome runTool(const QStringList& arguments)
{
    return test::runTool(arguments, QStringLiteral("/nonexistent"));
}

// Each name yields one row compared with cli/golden/<name>.txt, so a command added here needs its
// golden file.
const QStringList kCommands{
    QStringLiteral("companies"),  QStringLiteral("demo-install"), QStringLiteral("login"),
    QStringLiteral("recipients"), QStringLiteral("payslip"),      QStringLiteral("preview"),
    QStringLiteral("check"),      QStringLiteral("send"),         QStringLiteral("journal"),
    QStringLiteral("passwords"),  QStringLiteral("config"),       QStringLiteral("mailbox")};

} // namespace

// The tool's help as its users read it. The texts are golden files (GoldenFile): a change to an option shows
// up as a change to tests/cli/golden (QUORVEL_UPDATE_GOLDEN=1 writes them anew, for review in the diff).
class TestCliHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpTextsAreTheGoldenOnes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("golden");
        // The golden name "quorvel-cli" also marks the top-level row, which the test function uses
        // to skip the per-command checks.
        QTest::newRow("tool") << QStringList{QStringLiteral("--help")} << QStringLiteral("quorvel-cli");
        for (const QString& command : kCommands)
            QTest::newRow(qPrintable(command)) << QStringList{command, QStringLiteral("--help")} << command;
    }
    void helpTextsAreTheGoldenOnes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, golden);
        const Outcome outcome = runTool(arguments);
        // Help is not an error: status 0 and nothing on standard error.
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err, QString());
        // mismatch returns an empty string when the output matches; otherwise it returns the text
        // that QVERIFY2 reports.
        const QString mismatch =
            test::GoldenFile(QStringLiteral("cli/golden/") + golden + QStringLiteral(".txt"))
                .mismatch(outcome.out);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // While QUORVEL_UPDATE_GOLDEN rewrites the files, the checks after the comparison are
        // skipped.
        if (test::GoldenFile::updating())
            return;
        if (golden != QLatin1String("quorvel-cli")) {
            // The trailing space makes the command a whole word: "send" must print "Usage:
            // quorvel-cli send ", so an output starting "Usage: quorvel-cli sendx" fails.
            QVERIFY2(
                outcome.out.startsWith(QStringLiteral("Usage: quorvel-cli ") + golden + QLatin1Char(' ')),
                qPrintable(outcome.out));
            // "help COMMAND" says the same.
            QCOMPARE(runTool({QStringLiteral("help"), golden}).out, outcome.out);
        }
    }

    void versionAndErrorsNameTheProgram()
    {
        const Outcome version = runTool({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        // The printed version is versionText() followed by exactly one newline.
        QCOMPARE(version.out, cli::CommandLineTool::versionText() + QLatin1Char('\n'));
        QVERIFY(version.out.startsWith(QStringLiteral("quorvel-cli ")));

        // The empty temporary folder holds no VORTAN.ini, so "companies" fails with status 1 and
        // its error names both the program and the command.
        QTemporaryDir dir;
        const Outcome failed = runTool({QStringLiteral("--ini"), dir.filePath(QStringLiteral("VORTAN.ini")),
                                        QStringLiteral("companies")});
        QCOMPARE(failed.status, 1);
        QVERIFY2(failed.err.startsWith(QStringLiteral("quorvel-cli companies: ")), qPrintable(failed.err));

        const Outcome unknown = runTool({QStringLiteral("--frobnicate")});
        // An unknown option is a usage error, status 2, unlike the failed run above, which gave 1.
        QCOMPARE(unknown.status, 2);
        QVERIFY2(unknown.err.startsWith(QStringLiteral("quorvel-cli: unknown option '--frobnicate'")),
                 qPrintable(unknown.err));
    }

    // drawsDocuments decides from the arguments alone. "--ini x.ini" and "--ini=x.ini" must both
    // be skipped to find the command. "payslip --help" counts as drawing, while "help send" and an
    // empty list do not.
    void onlyCommandsThatDrawNeedAGuiApplication_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("draws");
        QTest::newRow("companies") << QStringList{QStringLiteral("companies")} << false;
        QTest::newRow("config after --ini")
            << QStringList{QStringLiteral("--ini"), QStringLiteral("x.ini"), QStringLiteral("config")}
            << false;
        QTest::newRow("send") << QStringList{QStringLiteral("--ini=x.ini"), QStringLiteral("send")} << true;
        QTest::newRow("payslip") << QStringList{QStringLiteral("payslip"), QStringLiteral("--help")} << true;
        QTest::newRow("help") << QStringList{QStringLiteral("help"), QStringLiteral("send")} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void onlyCommandsThatDrawNeedAGuiApplication()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, draws);
        // No process runs here; the static function is called directly.
        QCOMPARE(cli::CommandLineTool::drawsDocuments(arguments), draws);
    }
};

QTEST_MAIN(TestCliHelp)
#include "tst_CliHelp.moc"
