/*
 * Runs the recipients subcommand of the command-line tool against a demo site and checks its
 * output against the demo payroll data. Each test goes through tool(), which fixes the ini path,
 * company, user and period and appends the test's own options. The password object lives only for
 * that one call. Tab-separated output is reduced to employee numbers by empNos, and JSON output is
 * parsed row by row. The data-driven test at the end checks the exit status and a piece of stderr
 * for bad option combinations and refused statements.
 */
#include "app/DemoPayroll.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

namespace {

// The employee numbers of a tab-separated listing, in its order; the header must be the expected one.
QStringList empNos(const QString& tsv)
{
    // Empty lines are dropped, including the one after the final newline. A listing with only its
    // header therefore gives an empty list, not one empty number.
    QStringList lines = tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A missing or different header returns a single marker entry instead of numbers. Any
    // comparison with a real list of numbers then fails and shows the marker.
    if (lines.isEmpty() || lines.takeFirst() != QStringLiteral("emp_no\temail\tname"))
        return {QStringLiteral("<bad header>")};
    QStringList found;
    for (const QString& line : lines)
        found << line.section(QLatin1Char('\t'), 0, 0);
    return found;
}

} // namespace

// quorvel-cli recipients: the dispatch window's list after the same show sequence.
class TestRecipientsCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

    // company defaults to DEMO. The test's options come after the fixed ones, so each test adds
    // only --cycle, --format, --query or --sort.
    Run tool(const QStringList& options, const QString& company = QStringLiteral("DEMO"))
    {
        // Declared before runTool is called, so it exists for the whole run and goes away when
        // tool() returns.
        const PasswordVariable variable(QStringLiteral("admin123"));
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("recipients"),
                                   QStringLiteral("--company"), company, QStringLiteral("--user"),
                                   QStringLiteral("ADMIN"), QStringLiteral("--period"),
                                   QStringLiteral("202612")} +
                       options);
    }

private Q_SLOTS:
    // Created once for the whole test case, so every test function below reads the same demo data.
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void listsTheRecipientsInListOrder()
    {
        const Run run = tool({QStringLiteral("--cycle"), QStringLiteral("M"), QStringLiteral("--format"),
                              QStringLiteral("tsv")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        QStringList expected;
        // The reference list walks demo employees 1 to 40 of series A in number order. It keeps
        // those in cycle M that have an email, and the command must print exactly these, in this
        // order.
        for (int i = 1; i <= 40; ++i) {
            const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
            if (e.cycles.contains(QStringLiteral("M")) && !e.email.isEmpty())
                expected << e.empNo;
        }
        QCOMPARE(empNos(run.out), expected);
        const DemoPayroll::Employee sixth = DemoPayroll::employee(QStringLiteral("A"), 6);
        // One full row is checked: number, email and name, tab-separated and ending in a newline.
        QVERIFY(run.out.contains(QStringLiteral("A-0006\t%1\t%2\n").arg(sixth.email, sixth.name)));

        // Without --format the text output ends with a count line, whose number must match the TSV
        // run's row count.
        const Run text = tool({QStringLiteral("--cycle"), QStringLiteral("M")});
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.endsWith(QStringLiteral("\n%1 recipient(s)\n").arg(expected.size())),
                 qPrintable(text.out));
    }

    void aPresetQueryNarrowsInNameOrder()
    {
        const Run run = tool({QStringLiteral("--query"), QStringLiteral("HQ"), QStringLiteral("--format"),
                              QStringLiteral("json")});
        QCOMPARE(run.status, 0);
        // Output that isn't a JSON array parses to an empty array, which the next check rejects.
        const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QVERIFY(!rows.isEmpty());
        QStringList names;
        for (const QJsonValue& row : rows) {
            const QString empNo = row.toObject().value(QStringLiteral("emp_no")).toString();
            const DemoPayroll::Employee e =
                DemoPayroll::employee(QStringLiteral("A"), empNo.right(4).toInt());
            // Every row of the HQ preset must belong to department ACC or HR.
            QVERIFY2(e.department == QLatin1String("ACC") || e.department == QLatin1String("HR"),
                     qPrintable(empNo));
            names << row.toObject().value(QStringLiteral("name")).toString();
        }
        // The printed names are compared with a sorted copy, so the command must already emit them
        // in ascending order.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
    }

    void aSortReordersTheWholeList()
    {
        // The unsorted listing is the reference for which employees must appear.
        const Run all = tool({QStringLiteral("--format"), QStringLiteral("tsv")});
        const Run run = tool({QStringLiteral("--sort"), QStringLiteral("email_ac_no"),
                              QStringLiteral("--format"), QStringLiteral("tsv")});
        QCOMPARE(run.status, 0);
        QStringList emails;
        // mid(1) skips the header line; field 1 is the email column.
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
            emails << line.section(QLatin1Char('\t'), 1, 1);
        QStringList sorted = emails;
        sorted.sort();
        QCOMPARE(emails, sorted);
        // After sorting, the sorted run's numbers must equal the plain run's list as printed. So
        // the plain listing must be in ascending number order, and the sort must neither add nor
        // drop anyone.
        QStringList byNumber = empNos(run.out);
        byNumber.sort();
        QCOMPARE(byNumber, empNos(all.out));
    }

    void badCallsAndRefusedStatements_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Usage errors are expected to exit with 2; the later rows, which fail at run time, exit
        // with 1.
        QTest::newRow("query and sort") << QStringList{QStringLiteral("--query"), QStringLiteral("HQ"),
                                                       QStringLiteral("--sort"), QStringLiteral("EMP_NAME")}
                                        << QStringLiteral("DEMO") << 2 << QStringLiteral("not both");
        QTest::newRow("sort by an expression")
            << QStringList{QStringLiteral("--sort"), QStringLiteral("emp_name desc")}
            << QStringLiteral("DEMO") << 2 << QStringLiteral("--sort takes a field name");
        QTest::newRow("unknown query")
            << QStringList{QStringLiteral("--query"), QStringLiteral("NOPE")} << QStringLiteral("DEMO") << 1
            << QStringLiteral("no preset query NOPE");
        // This row runs against the NOPDF company instead of DEMO.
        QTest::newRow("select without documents")
            << QStringList{QStringLiteral("--query"), QStringLiteral("ALL")} << QStringLiteral("NOPDF") << 1
            << QString(QChar(0x03F5)) + QStringLiteral("select emp_name,employee.emp_no");
    }

    void badCallsAndRefusedStatements()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, company);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = tool(options, company);
        QCOMPARE(run.status, status);
        // Only a substring of stderr is checked, so the tool may print more around the message.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestRecipientsCommand)
#include "tst_RecipientsCommand.moc"
