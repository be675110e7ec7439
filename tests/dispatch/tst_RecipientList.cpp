// QUORVEL_NEEDS_POSTGRES
#include "app/CompanySession.h"
#include "app/DemoPayroll.h"
#include "app/LoginResult.h"
#include "common/QuorvelError.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/session/RecipientStatement.h"
#include "dispatch/session/ShowSequence.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// Demo employee numbers 1 to 40 are the ones expected() walks through.
constexpr int employees = 40;
// Every login uses this period; the last-payment dates in the filter test fall on either side of
// its first day.
const QString period = QStringLiteral("202612");

// Builds one company's dispatch state: connect to the company code, apply a login for the given
// user, hide-wage flag and cycle, then run ShowSequence. Tests read the list as soon as the
// constructor returns.
struct Company {
    Company(const DemoSite& site, const QString& user, const QString& hideWage,
            const QString& cycle = QStringLiteral("E"), const QString& code = QStringLiteral("DEMO"))
        : session(site.installation()), dispatch(session, op)
    {
        session.connectCompany(code);
        dispatch.applyLogin(
            LoginResult::make(user, period, cycle, QStringLiteral("Demo"), hideWage, QStringLiteral("F")));
        ShowSequence(dispatch).run();
    }

    RecipientList& list() { return dispatch.recipients(); }
    // Reads the list top to bottom. Callers sort the result when they compare by set rather than
    // by row order.
    QStringList empNos()
    {
        QStringList found;
        for (int row = 0; row < list().rowCount(); ++row)
            found << list().empNo(row);
        return found;
    }
    QStringList names()
    {
        QStringList found;
        for (int row = 0; row < list().rowCount(); ++row)
            found << list().name(row);
        return found;
    }
    // Gives 0 to rowCount() - 1 in order, the selection expected after everyone is selected.
    std::vector<int> allRows()
    {
        std::vector<int> rows;
        for (int row = 0; row < list().rowCount(); ++row)
            rows.push_back(row);
        return rows;
    }

    // Members are built in the order they are declared. op and session must come before dispatch,
    // which is handed both in the initializer list, so reordering these three fields would pass
    // dispatch unbuilt objects.
    ScriptedOperator op;
    CompanySession session;
    DispatchSession dispatch;
};

// The demo employees who should be listed, worked out from the demo data without any SQL, in
// employee-number order.
QStringList expected(const QString& cycle, const std::function<bool(const DemoPayroll::Employee&)>& also = {})
{
    QStringList found;
    for (int i = 1; i <= employees; ++i) {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
        // An employee counts only with a non-empty e-mail address and pay in the cycle, and then
        // only if the extra test passes. An empty also function adds no condition.
        if (!e.email.isEmpty() && e.cycles.contains(cycle) && (!also || also(e)))
            found << e.empNo;
    }
    return found;
}

bool stillEmployed(const DemoPayroll::Employee& e)
{
    // An invalid date means no termination date is stored.
    return !e.terminationDate.isValid();
}

} // namespace

// The recipient list on the demo installation, on both engines.
class TestRecipientList : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_local;
    std::unique_ptr<DemoSite> m_server;

    // onServer selects the DemoSite built with true in initTestCase; false selects the local one.
    const DemoSite& site(bool onServer) const { return onServer ? *m_server : *m_local; }

private Q_SLOTS:
    // Both sites are built once and shared by every test that does not need its own.
    void initTestCase()
    {
        m_local = std::make_unique<DemoSite>();
        m_server = std::make_unique<DemoSite>(true);
    }

    // Each built statement is compared line by line with exact text, double and trailing spaces
    // included. The restriction takes a line of its own, and an empty restriction still leaves an
    // empty line in its place. With documents, tpayslip.tpayslip is added to the column list.
    void statementsKeepTheirLinesExactly_data()
    {
        QTest::addColumn<QStringList>("built");
        QTest::addColumn<QStringList>("lines");
        const QString from = QStringLiteral(
            "from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip");
        const QString restriction = QStringLiteral("and NOT (  EMPSERV.DEPARTMENT = 'MGT' )");
        QTest::newRow("load with documents")
            << RecipientStatement::defaultLoad(true, restriction)
            << QStringList{
                   QStringLiteral(
                       "select new_ic,emp_name,employee.emp_no, employee.email_ac_no, tpayslip.period, "
                       "tpayslip.payslip, tpayslip.cycle, tpayslip.tpayslip"),
                   from,
                   QStringLiteral("where (employee.emp_no=empserv.emp_no) and "),
                   QStringLiteral("(employee.emp_no=tpayslip.empcode) and "),
                   QStringLiteral("(empserv.userid=:userid) and "),
                   QStringLiteral("(tpayslip.period=:period) and "),
                   QStringLiteral("(tpayslip.cycle=:cycle)  "),
                   QStringLiteral("and  employee.email_ac_no is not null"),
                   restriction,
                   QStringLiteral("order by"),
                   QStringLiteral("employee.emp_no")};
        QTest::newRow("load without documents")
            << RecipientStatement::defaultLoad(false, QString())
            << QStringList{
                   QStringLiteral(
                       "select new_ic,emp_name,employee.emp_no, employee.email_ac_no, tpayslip.period, "
                       "tpayslip.payslip, tpayslip.cycle"),
                   from,
                   QStringLiteral("where (employee.emp_no=empserv.emp_no) and "),
                   QStringLiteral("(employee.emp_no=tpayslip.empcode) and "),
                   QStringLiteral("(empserv.userid=:userid) and "),
                   QStringLiteral("(tpayslip.period=:period) and "),
                   QStringLiteral("(tpayslip.cycle=:cycle)  "),
                   QStringLiteral("and  employee.email_ac_no is not null"),
                   QString(),
                   QStringLiteral("order by"),
                   QStringLiteral("employee.emp_no")};
        // Sort statements differ from the load in spacing and column order. The sort field is
        // appended after "employee." on the last line.
        QTest::newRow("sort with documents")
            << RecipientStatement::sort(true, restriction, QStringLiteral("EMP_NAME"))
            << QStringList{
                   QStringLiteral(
                       "select employee.emp_name,employee.emp_no, employee.email_ac_no, tpayslip.period, "
                       "tpayslip.payslip, tpayslip.cycle, tpayslip.tpayslip, new_ic"),
                   from,
                   QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
                   QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
                   QStringLiteral("(empserv.userid=:userid) and"),
                   QStringLiteral("(tpayslip.period=:period) and"),
                   QStringLiteral("(tpayslip.cycle=:cycle) and"),
                   QStringLiteral(" employee.email_ac_no is not null"),
                   restriction,
                   QStringLiteral("order by "),
                   QStringLiteral("employee.EMP_NAME")};
        QTest::newRow("sort without documents")
            << RecipientStatement::sort(false, QString(), QStringLiteral("EMAIL_AC_NO"))
            << QStringList{
                   QStringLiteral(
                       "select employee.emp_name,employee.emp_no, employee.email_ac_no, tpayslip.period, "
                       "tpayslip.payslip, tpayslip.cycle , new_ic "),
                   from,
                   QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
                   QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
                   QStringLiteral("(empserv.userid=:userid) and"),
                   QStringLiteral("(tpayslip.period=:period) and"),
                   QStringLiteral("(tpayslip.cycle=:cycle) and"),
                   QStringLiteral(" employee.email_ac_no is not null"),
                   QString(),
                   QStringLiteral("order by "),
                   QStringLiteral("employee.EMAIL_AC_NO")};
        // Select puts the extra condition and then the restriction on separate lines and always
        // orders by EMP_NAME.
        QTest::newRow("select")
            << RecipientStatement::select(QStringLiteral(" AND ( EMPSERV.AGE > 40 )"), restriction)
            << QStringList{QStringLiteral(
                               "select emp_name,employee.emp_no, new_ic,employee.email_ac_no,tpayslip.period,"
                               "tpayslip , payslip,tpayslip.cycle"),
                           from,
                           QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
                           QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
                           QStringLiteral("(empserv.userid=:userid) and"),
                           QStringLiteral("(tpayslip.period=:period) and"),
                           QStringLiteral("(tpayslip.cycle=:cycle) and"),
                           QStringLiteral("(employee.email_ac_no is not null)"),
                           QStringLiteral(" AND ( EMPSERV.AGE > 40 )"),
                           restriction,
                           QStringLiteral("order by "),
                           QStringLiteral("employee.EMP_NAME")};
    }

    void statementsKeepTheirLinesExactly()
    {
        QFETCH(QStringList, built);
        QFETCH(QStringList, lines);
        QCOMPARE(built, lines);
    }

    // A sort field with a semicolon, a direction word, nothing at all, or only a number is refused
    // by throwing QuorvelError. selectErrorText puts the message, then QChar(0x03F5), then the
    // statement lines joined by CRLF.
    void aSortFieldMustBeAPlainName()
    {
        for (const QString& bad : {QStringLiteral("EMP_NAME; delete from employee"),
                                   QStringLiteral("emp_no desc"), QString(), QStringLiteral("1")}) {
            QVERIFY_THROWS_EXCEPTION(QuorvelError, RecipientStatement::sort(false, QString(), bad));
        }
        QCOMPARE(RecipientStatement::selectErrorText(QStringLiteral("no such column"),
                                                     {QStringLiteral("select x"), QStringLiteral("from y")}),
                 QStringLiteral("no such column") + QChar(0x03F5) + QStringLiteral("select x\r\nfrom y"));
    }

    void theDefaultLoadListsTheUsersScope_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("hideWage");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QStringList>("empNos");
        // Every case runs on both engines, so each engine must give the same employees.
        for (const bool onServer : {false, true}) {
            const char* engine = onServer ? "server" : "local";
            // A-0003 has no e-mail address, A-0006 is paid in cycle M only.
            QTest::addRow("%s: admin, cycle E", engine)
                << onServer << QStringLiteral("ADMIN") << QStringLiteral("F") << QStringLiteral("E")
                << expected(QStringLiteral("E"));
            QTest::addRow("%s: admin, cycle M", engine)
                << onServer << QStringLiteral("ADMIN") << QStringLiteral("F") << QStringLiteral("M")
                << expected(QStringLiteral("M"));
            // The clerk's personal query keeps only staff still employed; the exclusion of managers
            // applies only with the hide-wage flag "T".
            QTest::addRow("%s: clerk hiding wages", engine)
                << onServer << QStringLiteral("CLERK") << QStringLiteral("T") << QStringLiteral("E")
                << expected(QStringLiteral("E"), [](const DemoPayroll::Employee& e) {
                       return stillEmployed(e) && e.department != QLatin1String("MGT");
                   });
            QTest::addRow("%s: clerk not hiding wages", engine)
                << onServer << QStringLiteral("CLERK") << QStringLiteral("F") << QStringLiteral("E")
                << expected(QStringLiteral("E"), stillEmployed);
        }
    }

    void theDefaultLoadListsTheUsersScope()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, user);
        QFETCH(QString, hideWage);
        QFETCH(QString, cycle);
        QFETCH(QStringList, empNos);
        Company company(site(onServer), user, hideWage, cycle);
        // Guards against a trivial pass: if the demo data gave an empty or tiny expected list, the
        // comparison below would prove little.
        QVERIFY(empNos.size() > 5);
        QCOMPARE(company.empNos(), empNos);
        QVERIFY(company.list().selection().empty());
        QVERIFY(!company.list().isSelected(0));
        // The default load is built with documents and with the list's own cQueryStr as its
        // restriction.
        QCOMPARE(company.list().statement(),
                 RecipientStatement::defaultLoad(true, company.list().cQueryStr()));
        const DemoPayroll::Employee first =
            DemoPayroll::employee(QStringLiteral("A"), empNos.first().right(4).toInt());
        QCOMPARE(company.list().email(0), first.email);
        QCOMPARE(company.list().name(0), first.name);
        // An empty shown() means no message reached the operator.
        QCOMPARE(company.op.shown(), QStringList());
    }

    void selectNarrowsAndSelectsEveryoneInNameOrder_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("local") << false;
        QTest::newRow("server") << true;
    }

    void selectNarrowsAndSelectsEveryoneInNameOrder()
    {
        QFETCH(bool, onServer);
        Company company(site(onServer), QStringLiteral("ADMIN"), QStringLiteral("F"));
        const int everyone = company.list().rowCount();
        // A row is selected before Select so the test can show that Select replaces any earlier
        // selection with every listed row.
        company.list().selectRow(1);

        company.dispatch.chooseQuery(QStringLiteral("HQ"));
        QVERIFY(company.dispatch.Select());
        QStringList hq = expected(QStringLiteral("E"), [](const DemoPayroll::Employee& e) {
            return (e.department == QLatin1String("ACC") || e.department == QLatin1String("HR")) &&
                   e.hiredDate >= QDate(2015, 3, 15);
        });
        // The HQ preset must both keep someone and drop someone, or the narrowing would not be
        // shown.
        QVERIFY(!hq.isEmpty() && hq.size() < everyone);
        QStringList listed = company.empNos();
        // The list comes back in name order, so employee numbers are sorted before they are
        // compared with expected(), which is in number order.
        listed.sort();
        QCOMPARE(listed, hq);
        QStringList names = company.names();
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        QCOMPARE(company.list().selection(), company.allRows());

        // A sort goes back to the standing restriction alone: the preset query and the selection go.
        company.list().sortBy(QStringLiteral("EMP_NAME"));
        QCOMPARE(company.list().rowCount(), everyone);
        QVERIFY(company.list().selection().empty());
        names = company.names();
        sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
        QCOMPARE(company.list().statement(),
                 RecipientStatement::sort(true, company.list().cQueryStr(), QStringLiteral("EMP_NAME")));
        QCOMPARE(company.op.shown(), QStringList());
    }

    void theCheckBoxTitleOnlyEmptiesTheSelection()
    {
        Company company(*m_local, QStringLiteral("ADMIN"), QStringLiteral("F"));
        company.dispatch.chooseQuery(QStringLiteral("HQ"));
        QVERIFY(company.dispatch.Select());
        const QStringList narrowed = company.empNos();
        QVERIFY(!narrowed.isEmpty());
        const QStringList statement = company.list().statement();
        QSignalSpy reloads(&company.list(), &RecipientList::reloaded);
        // Sorting by selectedField after Select, which had selected every row, must empty the
        // selection without a reload, so the rows and the statement stay the same.
        company.list().sortBy(RecipientList::selectedField);
        QCOMPARE(reloads.size(), 0);
        QVERIFY(company.list().selection().empty());
        QCOMPARE(company.empNos(), narrowed);
        QCOMPARE(company.list().statement(), statement);
    }

    void aRefusedSelectShowsTheStatementAndLeavesTheListEmpty_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("local") << false;
        // Not on the server: PostgreSQL reads the bare name tpayslip as the whole payslip row when the
        // table has no such column, so the statement runs there.
    }

    void aRefusedSelectShowsTheStatementAndLeavesTheListEmpty()
    {
        QFETCH(bool, onServer);
        // The second demo company's payslip table has no stored documents, and Select names that column.
        Company company(site(onServer), QStringLiteral("ADMIN"), QStringLiteral("F"), QStringLiteral("E"),
                        QStringLiteral("NOPDF"));
        QVERIFY(!company.dispatch.hasStoredPayslips());
        QVERIFY(company.list().rowCount() > 0);
        // A row is selected first so the test can show that the refused Select also empties the
        // selection.
        company.list().selectRow(0);
        QSignalSpy reloads(&company.list(), &RecipientList::reloaded);
        QVERIFY(!company.dispatch.Select());
        QCOMPARE(reloads.size(), 1);
        QVERIFY(!company.list().isOpen());
        QCOMPARE(company.list().rowCount(), 0);
        QVERIFY(company.list().selection().empty());
        const QStringList shown = company.op.shown();
        QCOMPARE(shown.size(), 1);
        // The shown error must start with "error: " and end with the statement built from an empty
        // condition and restriction, joined by CRLF as in selectErrorText.
        const QString statement =
            RecipientStatement::select(QString(), QString()).join(QStringLiteral("\r\n"));
        QVERIFY2(shown.first().startsWith(QStringLiteral("error: ")) &&
                     shown.first().endsWith(QChar(0x03F5) + statement),
                 qPrintable(shown.first()));
        QVERIFY(shown.first().contains(QStringLiteral("tpayslip"), Qt::CaseInsensitive));
    }

    void theEmployeeFilterFollowsTheListAndTheLastPayment_data()
    {
        QTest::addColumn<QString>("empNo");
        QTest::addColumn<QDate>("lastPayment");
        QTest::addColumn<bool>("accepted");
        // A-0002 is listed. A-0003 is not listed because it has no address, and the lower-case row
        // shows that matching numbers is case-sensitive. A last payment before the period's first
        // day is refused, while an empty date, the first day itself or a later date is accepted.
        const QString listed = QStringLiteral("A-0002");
        QTest::newRow("no last payment") << listed << QDate() << true;
        QTest::newRow("paid the month before") << listed << QDate(2026, 11, 30) << false;
        QTest::newRow("paid on the 1st") << listed << QDate(2026, 12, 1) << true;
        QTest::newRow("paid later") << listed << QDate(2027, 1, 15) << true;
        QTest::newRow("not listed") << QStringLiteral("A-0003") << QDate() << false;
        QTest::newRow("other case") << QStringLiteral("a-0002") << QDate() << false;
    }

    void theEmployeeFilterFollowsTheListAndTheLastPayment()
    {
        QFETCH(QString, empNo);
        QFETCH(QDate, lastPayment);
        QFETCH(bool, accepted);
        Company company(*m_local, QStringLiteral("ADMIN"), QStringLiteral("F"));
        // The current row is moved away first, so an accepted employee must move it to that
        // employee's row.
        company.list().setCurrentRow(5);
        const data::Record employee({QStringLiteral("EMP_NO"), QStringLiteral("LAST_PAYMENT_DATE")},
                                    {empNo, lastPayment.isValid() ? QVariant(lastPayment) : QVariant()});
        QCOMPARE(company.dispatch.acceptsEmployee(employee), accepted);
        if (accepted)
            QCOMPARE(company.list().empNo(company.list().currentRow()), empNo);
    }

    void theFilteredEmployeeTableHoldsTheListedEmployees()
    {
        // This test uses its own site instead of m_local because it posts a change to employee
        // A-0002.
        DemoSite site;
        Company company(site, QStringLiteral("ADMIN"), QStringLiteral("F"));
        data::Table& employeesTable = company.dispatch.employees();
        QVERIFY(employeesTable.findKey({QStringLiteral("A-0002")}));
        employeesTable.edit();
        // A last payment on the day before the period starts is one the filter refuses, so A-0002
        // must drop out while the other employees keep list order.
        employeesTable.setValue(QStringLiteral("LAST_PAYMENT_DATE"), QDate(2026, 11, 30));
        employeesTable.post();

        company.dispatch.setEmployeeFilter(true);
        QStringList seen;
        for (employeesTable.first(); !employeesTable.eof(); employeesTable.next())
            seen << employeesTable.asString(QStringLiteral("EMP_NO"));
        QStringList listed = company.empNos();
        listed.removeOne(QStringLiteral("A-0002"));
        QCOMPARE(seen, listed);
        company.dispatch.setEmployeeFilter(false);
        employeesTable.first();
        // With the filter off, the table starts again from A-0001.
        QCOMPARE(employeesTable.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0001"));
    }

    void theSelectionListKeepsTheOrderRowsWereAdded()
    {
        Company company(*m_local, QStringLiteral("ADMIN"), QStringLiteral("F"));
        RecipientList& list = company.list();
        // The selection keeps the order rows were added and never holds a row twice. selectRow(7)
        // gives [7], toggleRow(2) gives [7, 2], and a second selectRow(7) adds nothing.
        // selectRange(4, 1) accepts its ends in reverse and adds 1, 3 and 4 in rising order,
        // skipping 2, which is already there.
        list.selectRow(7);
        list.toggleRow(2);
        list.selectRow(7);
        list.selectRange(4, 1);
        QCOMPARE(list.selection(), (std::vector<int>{7, 2, 1, 3, 4}));
        list.toggleRow(2);
        QCOMPARE(list.selection(), (std::vector<int>{7, 1, 3, 4}));
        QVERIFY(!list.isSelected(2) && list.isSelected(3));
        list.selectAll();
        QCOMPARE(list.selection(), company.allRows());
        list.clearSelection();
        QVERIFY(list.selection().empty());

        // Every reload empties it.
        list.selectRow(0);
        // SortRecipients reloads the list, and the reload empties the selection.
        list.SortRecipients(QStringLiteral("EMAIL_AC_NO"));
        QVERIFY(list.selection().empty());
        QVERIFY(!list.isSelected(0));
    }
};

// These tests show no widgets, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestRecipientList)
#include "tst_RecipientList.moc"
