/*
 * Tests PasswordReport and PasswordReportStatement against one demo company database, which is
 * shared by all test functions. Expected employee lists are worked out from DemoPayroll's own
 * records, so the tests follow the demo data and not a hard-coded list. The checks cover the SQL
 * text with login values bound as :userid, :period and :cycle, and that such values never reach
 * the statement text. They also cover name ordering of the rows and narrowing by a chosen query
 * code. Finally, they check that a personal query takes over when the login's fourth value is "T".
 */
#include "app/DemoPayroll.h"
#include "data/Query.h"
#include "passwords/PasswordReport.h"
#include "passwords/PasswordReportStatement.h"
#include "support/DemoCompany.h"

#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace quorvel::passwords;
using quorvel::DemoPayroll;
using quorvel::test::DemoCompany;

namespace {

// The period and cycle most tests log in with; expectedEmployees keeps only employees whose cycles
// contain this cycle.
const QString period = QStringLiteral("202612");
const QString cycle = QStringLiteral("E");

// The demo employees with a payslip in the cycle, worked out from the demo data itself.
QStringList expectedEmployees(const std::function<bool(const DemoPayroll::Employee&)>& matches)
{
    QStringList found;
    // Walks employees 1 to 40 of company "A" in number order and applies both the cycle test and
    // the caller's predicate.
    for (int i = 1; i <= 40; ++i) {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
        if (e.cycles.contains(cycle) && matches(e))
            found << e.empNo;
    }
    return found;
}

// Returns the employee numbers sorted, so the comparison ignores the report's own order, which
// inNameOrder checks separately. The numbers are zero-padded, so string sorting matches numeric
// order and agrees with expectedEmployees' ascending loop.
QStringList numbersOf(const QList<PasswordReportRow>& rows)
{
    QStringList numbers;
    for (const PasswordReportRow& row : rows)
        numbers << row.empNo;
    numbers.sort();
    return numbers;
}

// True when names never decrease; rows with equal names pass, since std::is_sorted only fails when
// a later name is strictly less than an earlier one.
bool inNameOrder(const QList<PasswordReportRow>& rows)
{
    return std::is_sorted(
        rows.cbegin(), rows.cend(),
        [](const PasswordReportRow& a, const PasswordReportRow& b) { return a.empName < b.empName; });
}

} // namespace

class TestPasswordReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Built once and shared by every test function; it is released in cleanupTestCase.
    void initTestCase() { m_company = std::make_unique<DemoCompany>(); }
    void cleanupTestCase() { m_company.reset(); }

    void statementIsTheListingWithLoginValuesAsParameters()
    {
        // The listing as the payroll office knows it, for user MASTER, period 201602 and cycle M, with its
        // three literal values turned into parameters.
        QString listing = QStringLiteral(
            "select employee.emp_no,employee.emp_name,employee.e_pass from \"employee.adt\" "
            "employee,\"empserv.adt\" "
            "empserv,\"tpayslip.adt\" tpayslip where (employee.emp_no = empSERV.emp_no) and (EMPSERV.userid "
            "= "
            "'MASTER') and (employee.emp_no=tpayslip.empcode) and (tpayslip.period='201602') and "
            "(tpayslip.cycle='M') Order by employee.\"EMP_NAME\"");
        // Each quoted literal becomes a named parameter. 'MASTER' is replaced before 'M', and 'M'
        // with its quotes cannot match inside 'MASTER' anyway.
        listing.replace(QLatin1String("'MASTER'"), QLatin1String(":userid"))
            .replace(QLatin1String("'201602'"), QLatin1String(":period"))
            .replace(QLatin1String("'M'"), QLatin1String(":cycle"));
        // With no extra clause, lines() returns the whole statement as a single string.
        QCOMPARE(PasswordReportStatement::lines(QString()), QStringList{listing});

        const QString clause = QStringLiteral(" AND ( EMPSERV.AGE > 40 )");
        // An extra clause is inserted just before " Order by", after the last join condition, so
        // the ordering stays at the end of the statement.
        QCOMPARE(PasswordReportStatement::lines(clause).constFirst(),
                 QString(listing).replace(QLatin1String(" Order by"), clause + QLatin1String(" Order by")));
    }

    void loginValuesNeverEnterTheStatementText()
    {
        // Text that would close the quote and add an always-true condition if it were pasted into
        // the statement.
        const QString odd = QStringLiteral("X') or ('1'='1");
        const PasswordReport report(m_company->connection(), m_company->tablePassword(),
                                    {odd, odd, odd, QStringLiteral("F"), QStringLiteral("F")});
        // The joined statement lines must not contain the value. No rows may come back either,
        // because no user, period or cycle matches it once it is bound as a parameter.
        QVERIFY(!report.statement(QStringLiteral("ALL")).join(QString()).contains(odd));
        QVERIFY(report.rows(QStringLiteral("ALL")).isEmpty());

        quorvel::data::Query query(m_company->connection());
        // setParams binds the three values by name on any Query; param() reads them back to show
        // which value went to which name.
        PasswordReportStatement::setParams(query, QStringLiteral("u"), QStringLiteral("p"),
                                           QStringLiteral("c"));
        QCOMPARE(query.param(QStringLiteral("userid")), QStringLiteral("u"));
        QCOMPARE(query.param(QStringLiteral("period")), QStringLiteral("p"));
        QCOMPARE(query.param(QStringLiteral("cycle")), QStringLiteral("c"));
    }

    void listsEmployeesOfThePeriodAndCycleByName()
    {
        const PasswordReport report(
            m_company->connection(), m_company->tablePassword(),
            {QStringLiteral("ADMIN"), period, cycle, QStringLiteral("F"), QStringLiteral("F")});
        // The "ALL" code adds no condition, so the list is everyone with a payslip in the cycle.
        const QList<PasswordReportRow> rows = report.rows(QStringLiteral("ALL"));

        // Employees without an e-mail address (A-0003) are listed too.
        QCOMPARE(numbersOf(rows), expectedEmployees([](const DemoPayroll::Employee&) { return true; }));
        QVERIFY(inNameOrder(rows));
        for (const PasswordReportRow& row : rows) {
            const DemoPayroll::Employee e =
                DemoPayroll::employee(QStringLiteral("A"), row.empNo.mid(2).toInt());
            QCOMPARE(row.empName, e.name);
            QCOMPARE(row.password, e.password); // A-0004's is empty
        }
    }

    // Each row gives a query code, the sorted employee numbers it should yield, and the
    // description expected on the report's "Query :" line.
    void chosenQueryNarrowsTheList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("description");

        // Terminated between the 1st and the 28th: A-0007 (28th), not A-0005 (29th).
        QTest::newRow("TERM") << QStringLiteral("TERM") << QStringList{QStringLiteral("A-0007")}
                              << QStringLiteral("Leaving this month");
        QTest::newRow("HQ") << QStringLiteral("HQ") << expectedEmployees([](const DemoPayroll::Employee& e) {
            // The HQ expectation requires department ACC or HR and a valid hire date on or after
            // 15 March 2015; employees with no hire date are left out.
            return (e.department == QLatin1String("ACC") || e.department == QLatin1String("HR")) &&
                   e.hiredDate.isValid() && e.hiredDate >= QDate(2015, 3, 15);
        }) << QStringLiteral("Head office (ACC, HR) hired since 15/03/2015");
        QTest::newRow("code without header or rows")
            << QStringLiteral("NONE") << expectedEmployees([](const DemoPayroll::Employee&) { return true; })
            << QString();
    }

    void chosenQueryNarrowsTheList()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        QFETCH(QString, description);
        // Stops a data row that expects nothing from passing when the report wrongly returns
        // nothing.
        QVERIFY(!expected.isEmpty());

        const PasswordReport report(
            m_company->connection(), m_company->tablePassword(),
            {QStringLiteral("ADMIN"), period, cycle, QStringLiteral("F"), QStringLiteral("F")});
        const PasswordReportContent content =
            report.reppass(code, QStringLiteral("Demo"), QDate(2026, 12, 31));
        QCOMPARE(numbersOf(content.rows), expected);
        QVERIFY(inNameOrder(content.rows));
        QCOMPARE(content.queryDescription, description);
        QCOMPARE(content.companyName, QStringLiteral("Demo"));
        QCOMPARE(content.date, QDate(2026, 12, 31));
    }

    void personalQueryReplacesTheChosenOneWhenTheQueryFlagIsSet()
    {
        // CLERK's personal query keeps staff still employed; the exclusion of managers that narrows
        // CLERK's recipient list does not apply to the report.
        const PasswordReport personal(
            m_company->connection(), m_company->tablePassword(),
            {QStringLiteral("CLERK"), period, cycle, QStringLiteral("T"), QStringLiteral("T")});
        const PasswordReportContent content =
            personal.reppass(QStringLiteral("TERM"), QStringLiteral("Demo"));
        QCOMPARE(numbersOf(content.rows), expectedEmployees([](const DemoPayroll::Employee& e) {
                     return !e.terminationDate.isValid();
                 }));
        QVERIFY(inNameOrder(content.rows));
        // At least one MGT employee must be listed, which shows that the manager exclusion is not
        // applied to the report.
        QVERIFY(std::any_of(content.rows.cbegin(), content.rows.cend(), [](const PasswordReportRow& row) {
            return DemoPayroll::employee(QStringLiteral("A"), row.empNo.mid(2).toInt()).department ==
                   QLatin1String("MGT");
        }));
        // The "Query :" line still names the chosen query.
        QCOMPARE(content.queryDescription, QStringLiteral("Leaving this month"));

        const PasswordReport chosen(
            m_company->connection(), m_company->tablePassword(),
            {QStringLiteral("CLERK"), period, cycle, QStringLiteral("F"), QStringLiteral("T")});
        QCOMPARE(numbersOf(chosen.rows(QStringLiteral("TERM"))), QStringList{QStringLiteral("A-0007")});
    }

private:
    std::unique_ptr<DemoCompany> m_company;
};

QTEST_GUILESS_MAIN(TestPasswordReport)
#include "tst_PasswordReport.moc"
