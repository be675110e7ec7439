// QUORVEL_NEEDS_POSTGRES
#include "app/DemoPayroll.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/PresetQuery.h"
#include "data/Query.h"
#include "data/Table.h"
#include "support/DemoSite.h"

#include <QTest>
#include <functional>
#include <memory>

using quorvel::DemoPayroll;
using quorvel::data::Connection;
using quorvel::data::PresetQuery;
using quorvel::data::Query;
using quorvel::data::Table;
using quorvel::test::DemoSite;

namespace {

// Every recipients() query binds period and cycle, and expected() keeps only employees whose
// cycles contain cycle, so both sides filter on the same payroll run.
const QString period = QStringLiteral("202612");
const QString cycle = QStringLiteral("E");
// expected() walks company A employees numbered 1 to this count, so its lists match the SQL
// results only while the demo company holds that many.
constexpr int employees = 40;
const QString renamed = QStringLiteral("A-0010"); // becomes O'NEIL, for a quoted value that must match

// One demo installation with the company DEMO connected, plus the data the clauses below need: ages
// in the service rows (the login fills them in real use) and a few extra preset queries.
class DemoCompany {
public:
    // onServer picks the engine: false builds the company the tests tag sqlite, true the postgres
    // one. connectCompany must come first because the updates and appends below all run on
    // m_connection.
    explicit DemoCompany(bool onServer) : m_site(onServer)
    {
        m_site.connectCompany(m_connection);

        // No where clause, so every service row of every user gets age 50.
        execute({QStringLiteral("update \"empserv.adt\" set AGE=50")});
        // The doubled quote stores a single quote in the name; only the employee bound to :emp_no
        // gets it, and expected() applies the same rename.
        execute({QStringLiteral("update \"employee.adt\" set EMP_NAME='O''NEIL' where EMP_NO=:emp_no")},
                renamed);

        // Each add() appends and posts one QUERY.ADT row at once; rows sharing a CODE are the
        // conditions of one preset query, which recipients() names by that code.
        Table query(m_connection, QStringLiteral("QUERY.ADT"));
        query.setIndexFieldNames(QStringLiteral("CODE;ID"));
        query.open();
        // status and status2 default to empty strings, so only the ESCAPE rows put bracket text in
        // them.
        const auto add = [&query](const QString& code, qint64 id, const QString& field, const QString& op,
                                  const QString& value, const QString& type, const QString& relation,
                                  const QString& status = {}, const QString& status2 = {}) {
            query.append();
            query.setValue(QStringLiteral("CODE"), code);
            query.setValue(QStringLiteral("ID"), id);
            query.setValue(QStringLiteral("FIELD"), field);
            query.setValue(QStringLiteral("OP"), op);
            query.setValue(QStringLiteral("VALUE"), value);
            query.setValue(QStringLiteral("TYPE"), type);
            query.setValue(QStringLiteral("RELATION"), relation);
            query.setValue(QStringLiteral("STATUS"), status);
            query.setValue(QStringLiteral("STATUS2"), status2);
            query.post();
        };
        // Two DOB conditions, the first joined by AND and the last with no relation; the june
        // lambda in the test data expects month 6 and day at most 20.
        add(QStringLiteral("JUNE"), 1, QStringLiteral("DOB"), QStringLiteral("="), QStringLiteral("MONTH 06"),
            QStringLiteral("D"), QStringLiteral("AND"));
        add(QStringLiteral("JUNE"), 2, QStringLiteral("DOB"), QStringLiteral("<="), QStringLiteral("day=20"),
            QStringLiteral("D"), QString());
        // The stored value keeps its single quote; the doubled quote row expects exactly the
        // renamed employee.
        add(QStringLiteral("ONEIL"), 1, QStringLiteral("EMP_NAME"), QStringLiteral("="),
            QStringLiteral("O'NEIL"), QStringLiteral("A"), QString());
        // The value holds quotes and an OR; the SNEAK row expects no recipient, which holds only
        // if the whole value is compared as one text.
        add(QStringLiteral("SNEAK"), 1, QStringLiteral("EMP_NAME"), QStringLiteral("="),
            QStringLiteral("X' OR 'x'='x"), QStringLiteral("A"), QString());
        // Closes the clause's own bracket: unchecked, every payslip of every user and period would match
        // once for each service row.
        add(QStringLiteral("ESCAPE"), 1, QStringLiteral("DEPARTMENT"), QStringLiteral("="),
            QStringLiteral("ACC"), QStringLiteral("A"), QStringLiteral("OR"), QString(), QStringLiteral(")"));
        // Row 2 opens a bracket in STATUS, but the refusal test expects the error to name row ID
        // 1, where the closing bracket sits.
        add(QStringLiteral("ESCAPE"), 2, QStringLiteral("EMP_NO"), QStringLiteral("%"), QStringLiteral("%"),
            QStringLiteral("A"), QString(), QStringLiteral("("));
    }

    Connection& connection() { return m_connection; }

    // The recipients a user sees with a preset query, laid out like the Select button's statement.
    QStringList recipients(const QString& user, const QString& hideWage, const QString& queryName)
    {
        // The clause from PrepareQueryStr and then the text of buildCQueryStr go after the fixed
        // conditions and before order by.
        const PresetQuery preset(m_connection, {user, period, hideWage});
        // A second Table over QUERY.ADT, read-only with the same CODE;ID index, is what
        // PrepareQueryStr reads the rows of queryName from.
        Table definitions(m_connection, QStringLiteral("QUERY.ADT"));
        definitions.setReadOnly(true);
        definitions.setIndexFieldNames(QStringLiteral("CODE;ID"));
        definitions.open();
        const QString clause = preset.PrepareQueryStr(definitions, queryName);

        Query query(m_connection);
        query.setSql(
            {QStringLiteral("select emp_name,employee.emp_no"),
             QStringLiteral("from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" "
                            "tpayslip"),
             QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
             QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
             QStringLiteral("(empserv.userid=:userid) and"), QStringLiteral("(tpayslip.period=:period) and"),
             QStringLiteral("(tpayslip.cycle=:cycle) and"),
             QStringLiteral("(employee.email_ac_no is not null)"), clause, preset.buildCQueryStr(),
             QStringLiteral("order by "), QStringLiteral("employee.EMP_NAME")});
        query.setParam(QStringLiteral("userid"), user);
        query.setParam(QStringLiteral("period"), period);
        query.setParam(QStringLiteral("cycle"), cycle);
        // Both sides are sorted, so the comparison ignores the order by EMP_NAME and checks only
        // which employee numbers come back, repeats included.
        QStringList found;
        for (query.open(); !query.eof(); query.next())
            found << query.asString(QStringLiteral("emp_no"));
        found.sort();
        return found;
    }

private:
    // Runs one statement without a result; emp_no is bound only when a number is given, so the AGE
    // update carries no parameter.
    void execute(const QStringList& sql, const QString& empNo = {})
    {
        Query query(m_connection);
        query.setSql(sql);
        if (!empNo.isEmpty())
            query.setParam(QStringLiteral("emp_no"), empNo);
        query.execSql();
    }

    // Declared before m_connection, so the site is built before the connection and destroyed after
    // it.
    DemoSite m_site;
    Connection m_connection;
};

// The same selection worked out from the demo data itself, independently of any SQL.
QStringList expected(const std::function<bool(const DemoPayroll::Employee&)>& matches)
{
    // Mirrors the fixed conditions of recipients(): a non-empty email stands for email_ac_no is
    // not null and cycles containing cycle for the tpayslip.cycle match.
    QStringList found;
    for (int i = 1; i <= employees; ++i) {
        DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
        if (e.empNo == renamed)
            e.name = QStringLiteral("O'NEIL");
        if (!e.email.isEmpty() && e.cycles.contains(cycle) && matches(e))
            found << e.empNo;
    }
    found.sort();
    return found;
}

// An invalid hire date never counts, like a null HIRED_DATE that fails a >= comparison.
bool inHeadOffice(const DemoPayroll::Employee& e)
{
    return (e.department == QLatin1String("ACC") || e.department == QLatin1String("HR")) &&
           e.hiredDate.isValid() && e.hiredDate >= QDate(2015, 3, 15);
}

bool clerkMaySee(const DemoPayroll::Employee& e)
{
    return e.department != QLatin1String("MGT") && !e.terminationDate.isValid();
}

} // namespace

// Each data row carries an engine index into m_companies, 0 for rows tagged sqlite and 1 for
// postgres, so both engines answer the same cases.
class TestPresetQueryDemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Built once before any data function or test, so the age update and the added preset rows
        // exist once per engine and every row reads the same data.
        m_companies[0] = std::make_unique<DemoCompany>(false);
        m_companies[1] = std::make_unique<DemoCompany>(true);
    }

    void clausesSelectTheRightEmployees_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("hideWage");
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QStringList>("employeeNumbers");

        const QStringList everyone = expected([](const auto&) { return true; });
        const QStringList headOffice = expected(inHeadOffice);
        const QStringList old = expected([](const DemoPayroll::Employee& e) {
            return e.dateOfBirth.year() == 1975 && e.name.startsWith(QLatin1String("TAN")) &&
                   !e.terminationDate.isValid();
        });
        const QStringList june = expected([](const DemoPayroll::Employee& e) {
            return e.dateOfBirth.isValid() && e.dateOfBirth.month() == 6 && e.dateOfBirth.day() <= 20;
        });
        const QStringList clerk = expected(clerkMaySee);
        const QStringList clerkHeadOffice =
            expected([](const DemoPayroll::Employee& e) { return clerkMaySee(e) && inHeadOffice(e); });

        // Every case is added once per engine, the tag prefixed so the two rows stay apart in the
        // output.
        for (int engine : {0, 1}) {
            const char* tag = engine == 0 ? "sqlite" : "postgres";
            // Returns the QTestData so each case streams the remaining columns in declared order:
            // user, hideWage, queryName, then the expected list.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", tag, name) << engine;
            };
            row("ADMIN ALL") << "ADMIN"
                             << "F"
                             << "ALL" << everyone;
            row("ADMIN HQ") << "ADMIN"
                            << "F"
                            << "HQ" << headOffice;
            row("ADMIN OLD") << "ADMIN"
                             << "F"
                             << "OLD" << old;
            // Leaving on the 28th is inside the window, on the 29th (A-0005) outside.
            row("ADMIN TERM") << "ADMIN"
                              << "F"
                              << "TERM" << QStringList{"A-0007"};
            row("ADMIN month and day extracts") << "ADMIN"
                                                << "F"
                                                << "JUNE" << june;
            row("ADMIN doubled quote matches") << "ADMIN"
                                               << "F"
                                               << "ONEIL" << QStringList{renamed};
            // Expects no recipient, so any row returned means the OR inside the value took effect
            // as a condition.
            row("ADMIN smuggled OR stays inside the text") << "ADMIN"
                                                           << "F"
                                                           << "SNEAK" << QStringList();
            // CLERK: no MGT staff (exclusion) and no leavers (personal query).
            row("CLERK ALL") << "CLERK"
                             << "T"
                             << "ALL" << clerk;
            row("CLERK HQ") << "CLERK"
                            << "T"
                            << "HQ" << clerkHeadOffice;
            // TERM selects leavers and the CLERK sees none, so nothing is left.
            row("CLERK TERM") << "CLERK"
                              << "T"
                              << "TERM" << QStringList();
        }
    }
    void clausesSelectTheRightEmployees()
    {
        QFETCH(int, engine);
        QFETCH(QString, user);
        QFETCH(QString, hideWage);
        QFETCH(QString, queryName);
        QFETCH(QStringList, employeeNumbers);
        QCOMPARE(m_companies[engine]->recipients(user, hideWage, queryName), employeeNumbers);
    }

    void bracketsLeavingTheClauseAreRefused_data()
    {
        QTest::addColumn<int>("engine");
        QTest::newRow("sqlite") << 0;
        QTest::newRow("postgres") << 1;
    }
    void bracketsLeavingTheClauseAreRefused()
    {
        QFETCH(int, engine);
        // error stays empty when nothing is thrown, and an empty string fails the startsWith
        // check, so a missing refusal fails too.
        QString error;
        try {
            m_companies[engine]->recipients(QStringLiteral("ADMIN"), QStringLiteral("F"),
                                            QStringLiteral("ESCAPE"));
        } catch (const quorvel::QuorvelError& e) {
            error = e.text();
        }
        // Only the start of the message is compared; QVERIFY2 prints the whole text, or nothing
        // when no error came.
        QVERIFY2(
            error.startsWith(QLatin1String(
                "Preset query \"ESCAPE\" in QUERY.ADT, row ID 1: column status2 holds \")\", which closes")),
            qPrintable(error));
    }

    // The demo data must keep the cases above meaningful, or the comparisons prove little.
    void demoDataCoversTheCases()
    {
        // A-0005 must be a recipient at all, or the TERM row leaving it out proves nothing about
        // the window; the next checks make HQ and CLERK real subsets and make sure an MGT employee
        // exists to exclude.
        const QStringList everyone = expected([](const auto&) { return true; });
        QVERIFY(everyone.contains(QStringLiteral("A-0005")));
        QVERIFY(expected(inHeadOffice).size() > 1);
        QVERIFY(expected(clerkMaySee).size() < everyone.size() - 2);
        QVERIFY(!expected([](const DemoPayroll::Employee& e) {
                     return e.department == QLatin1String("MGT");
                 }).isEmpty());
    }

private:
    std::unique_ptr<DemoCompany> m_companies[2];
};

QTEST_GUILESS_MAIN(TestPresetQueryDemo)
#include "tst_PresetQueryDemo.moc"
