/*
 * Tests SqlDialect::translate on both engines against expected statement text and parameter lists,
 * then runs SQLite translations on an in-memory database to show the output also executes.
 * translates compares the text for each engine and the same parameter names in first-use order;
 * unterminatedQuotingIsRefused checks the DbError; tableNameOf checks the file-to-table mapping.
 * MemoryDatabase owns the SQLite handle, createPayrollTables fills it with four employees, and
 * rows() binds values by position, so each values list must follow the parameter numbering.
 */
#include "data/DbError.h"
#include "data/SqlDialect.h"

#include <QTest>
#include <memory>

// The core links SQLCipher privately, so its include folder does not reach the tests; name its header
// by path so that the declarations match the library this test runs on.
#include <sqlcipher/sqlite3.h>

using quorvel::data::DbError;
using quorvel::data::EngineKind;
using quorvel::data::SqlDialect;

namespace {

// Joins with CRLF so the multi-line cases also check that line breaks pass through translate
// unchanged.
QString crlf(const QStringList& lines)
{
    return lines.join(QLatin1String("\r\n"));
}

// Its four parameters are first used in the order userid, period, cycle, emp_no, so they become ?1
// to ?4 on SQLite and $1 to $4 on Postgres.
const QString singlePayslipStatement = crlf({
    QStringLiteral("select employee.emp_no, tpayslip.payslip"),
    QStringLiteral("from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip"),
    QStringLiteral("where (employee.emp_no=empserv.emp_no)"),
    QStringLiteral("and (employee.emp_no=tpayslip.empcode) "),
    QStringLiteral("and (empserv.userid=:userid) "),
    QStringLiteral("and (tpayslip.period=:period) "),
    QStringLiteral("and (tpayslip.cycle=:cycle)"),
    QStringLiteral("and (employee.emp_no=:emp_no)"),
});

// An in-memory SQLite database, closed with its statements.
class MemoryDatabase {
public:
    // sqlite3_open can hand back a handle even when it fails, so it is closed before throwing;
    // only a good handle goes into m_db.
    MemoryDatabase()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot open an in-memory database");
        }
        m_db.reset(db);
    }

    // sqlite3_exec runs every statement in the text; its message is freed with sqlite3_free and
    // the SQL is added to the exception.
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    // Runs a statement with text parameters; each row comes back as its columns joined with "|",
    // a null shown as "<null>".
    QStringList rows(const QString& sql, const QStringList& values)
    {
        sqlite3_stmt* raw = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db.get(), utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db.get())) + " in: " + utf8.toStdString());
        // Finalizes the statement on every way out, including the throws below.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray value = values[i].toUtf8();
            // Position i+1 because SQLite numbers parameters from 1, matching ?1 from translate;
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since value dies at the end of each
            // iteration.
            sqlite3_bind_text(raw, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        QStringList result;
        int rc;
        // Any result other than SQLITE_DONE after the last row is a failure and throws with the
        // statement.
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                // A null column gives a null pointer, shown as <null>; A003 has no email, so the
                // send listing expects A003|LIM BOON|<null>|C2.
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            result << columns.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db.get())) + " in: " + utf8.toStdString());
        return result;
    }

    // Rows changed by the most recent insert, update or delete on this connection.
    int changes() const { return sqlite3_changes(m_db.get()); }

private:
    // unique_ptr skips the deleter while empty, so a failed constructor leaves nothing to close.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_db{nullptr, sqlite3_close};
};

// The payroll tables as a folder database creates them: quoted upper-case names, dates as ISO text.
void createPayrollTables(MemoryDatabase& db)
{
    // Table names are upper-case without .adt, the names translate gives on SQLite, and dates are
    // ISO text, so month-first literals compare right only after translate rewrites them. A001 has
    // MASTER and CLERK service rows, A002 has no status, and A003 has no email and no payslip.
    db.exec(R"(
        CREATE TABLE "EMPLOYEE" ("EMP_NO" CHAR(12), "EMP_NAME" CHAR(40), "EMAIL_AC_NO" CHAR(50),
                                 "E_PASS" CHAR(16), "NEW_IC" CHAR(18), "DOB" DATE, "HIRED_DATE" DATE,
                                 "TERMINATION_DATE" DATE, "COMPANY_CODE" CHAR(8));
        CREATE TABLE "EMPSERV" ("EMP_NO" CHAR(12), "USERID" CHAR(10), "EMPSTATUS" CHAR(1), "AGE" NUMERIC,
                                "DEPARTMENT" CHAR(8));
        CREATE TABLE "TPAYSLIP" ("EMPCODE" CHAR(12), "PERIOD" CHAR(6), "CYCLE" CHAR(1), "PAYSLIP" TEXT);
        INSERT INTO "EMPLOYEE" VALUES
            ('A001', 'TAN AH KOW', 'tan@example.com', 'pw1', '750101-01-1111', '1975-01-01', '2015-03-15',
             NULL, 'C1'),
            ('A002', 'TAN MEI LING', 'mei@example.com', 'pw2', '750202-02-2222', '1975-02-02', '2010-06-01',
             '2016-02-28', 'C1'),
            ('A003', 'LIM BOON', NULL, 'pw3', '800303-03-3333', '1980-03-03', '2016-01-04', '2016-02-29', 'C2'),
            ('A004', 'TANG SIEW', 'tang@example.com', 'pw4', '700404-04-4444', '1970-04-04', '2001-01-01',
             '2016-02-01', 'C1');
        INSERT INTO "EMPSERV" VALUES
            ('A001', 'MASTER', 'I', 41, 'ACC'), ('A002', 'MASTER', NULL, 41, 'HR'),
            ('A003', 'MASTER', 'I', 36, 'MGT'), ('A004', 'MASTER', 'I', 46, 'ACC'),
            ('A001', 'CLERK', 'I', 41, 'ACC');
        INSERT INTO "TPAYSLIP" VALUES
            ('A001', '201602', 'M', 'slip A001 Feb M'), ('A001', '201602', 'E', 'slip A001 Feb E'),
            ('A001', '201601', 'M', 'slip A001 Jan M'), ('A002', '201602', 'M', 'slip A002 Feb M'),
            ('A004', '201602', 'M', 'slip A004 Feb M');
    )");
}

} // namespace

class TestSqlDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the source, the expected SQLite and Postgres text, and the parameter names
    // both engines must report.
    void translates_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QStringList>("parameters");

        // The .adt suffix goes in any case; SQLite gets the upper-case name unquoted, Postgres the
        // lower-case one.
        QTest::newRow("table file names with aliases")
            << "from \"employee.adt\" employee, \"EMPSERV.ADT\" empserv,\"Pgrp_trx.Adt\" pg"
            << "from EMPLOYEE employee, EMPSERV empserv,PGRP_TRX pg"
            << "from employee employee, empserv empserv,pgrp_trx pg" << QStringList();
        // A name with a space is no plain identifier, so it keeps its quotes after the same case
        // change.
        QTest::newRow("table file name that is no plain identifier stays quoted")
            << "from \"pay slip.adt\" p"
            << "from \"PAY SLIP\" p"
            << "from \"pay slip\" p" << QStringList();
        QTest::newRow("unquoted table names pass")
            << "SELECT EMPLOYEE.EMP_NO FROM EMPLOYEE,EMPSERV, employee"
            << "SELECT EMPLOYEE.EMP_NO FROM EMPLOYEE,EMPSERV, employee"
            << "SELECT EMPLOYEE.EMP_NO FROM EMPLOYEE,EMPSERV, employee" << QStringList();
        // Quoted field names keep their case on SQLite and are lowered on Postgres.
        QTest::newRow("quoted field names") << "Order by employee.\"EMP_NAME\", \"Emp_No\""
                                            << "Order by employee.\"EMP_NAME\", \"Emp_No\""
                                            << "Order by employee.\"emp_name\", \"emp_no\"" << QStringList();
        QTest::newRow("doubled quote inside a quoted name") << "select \"A\"\"B\""
                                                            << "select \"A\"\"B\""
                                                            << "select \"a\"\"b\"" << QStringList();
        // Names match without case: userid and USERID share ?1, Period and period share ?2, while
        // period2 is a new name and gets ?3. Each name is listed once, lower-case, in first-use
        // order.
        QTest::newRow("parameters numbered by first use, names without case")
            << "where a=:userid and b=:Period and c=:USERID and d=:period2 and e=:period"
            << "where a=?1 and b=?2 and c=?1 and d=?3 and e=?2"
            << "where a=$1 and b=$2 and c=$1 and d=$3 and e=$2" << QStringList{"userid", "period", "period2"};
        // A colon inside a string literal or quoted name, a double-colon cast and a lone colon are
        // left alone; only :x becomes a parameter.
        QTest::newRow("colons that are no parameters")
            << "select 'at 10:30 :userid', a::text, b : c, \":emp_no\" from t where x=:x"
            << "select 'at 10:30 :userid', a::text, b : c, \":emp_no\" from t where x=?1"
            << "select 'at 10:30 :userid', a::text, b : c, \":emp_no\" from t where x=$1" << QStringList{"x"};
        // String literal contents, doubled quotes and empty literals included, are copied
        // unchanged, so no table name inside them is rewritten.
        QTest::newRow("literals keep quotes and table file names")
            << "where n = 'O''Brien \"employee.adt\" x' or n='' or n=''''"
            << "where n = 'O''Brien \"employee.adt\" x' or n='' or n=''''"
            << "where n = 'O''Brien \"employee.adt\" x' or n='' or n=''''" << QStringList();
        // SQLite has no extract, so year, month and day become strftime with %Y, %m or %d cast to
        // INTEGER; Postgres keeps extract and only lowers the quoted field.
        QTest::newRow("extract year, month, day in any spacing and case")
            << "extract (year from EMPLOYEE.DOB)  = 1975 and EXTRACT(Month FROM dob)=3 and extract( day from "
               "e.\"DOB\" )=15"
            << "CAST(strftime('%Y', EMPLOYEE.DOB) AS INTEGER)  = 1975 and CAST(strftime('%m', dob) AS "
               "INTEGER)=3 "
               "and CAST(strftime('%d', e.\"DOB\") AS INTEGER)=15"
            << "extract (year from EMPLOYEE.DOB)  = 1975 and EXTRACT(Month FROM dob)=3 and extract( day from "
               "e.\"dob\" )=15"
            << QStringList();
        // The argument runs to its matching bracket, so the parameter inside becomes ?1 and the
        // extract after the = is rewritten on its own.
        QTest::newRow("extract of a bracketed expression with a parameter and a nested extract")
            << "extract(year from coalesce(d, (:fallback))) = extract(month from x)"
            << "CAST(strftime('%Y', coalesce(d, (?1))) AS INTEGER) = CAST(strftime('%m', x) AS INTEGER)"
            << "extract(year from coalesce(d, ($1))) = extract(month from x)" << QStringList{"fallback"};
        // An unsupported unit or a missing closing bracket leaves the whole extract untouched.
        QTest::newRow("extract of another unit or unbalanced is left to the engine")
            << "extract(hour from t), extract(year from (t)"
            << "extract(hour from t), extract(year from (t)"
            << "extract(hour from t), extract(year from (t)" << QStringList();
        // Both engines get ISO text, and a one-digit month or day is padded with a zero.
        QTest::newRow("month-first date literals become ISO dates")
            << "d >= '02/01/2016' and d <= '2/9/2016' and d <> '12/31/1999'"
            << "d >= '2016-02-01' and d <= '2016-02-09' and d <> '1999-12-31'"
            << "d >= '2016-02-01' and d <= '2016-02-09' and d <> '1999-12-31'" << QStringList();
        // Left as written: a month above 12, a day the month lacks, a leading space, a two-digit
        // year, and text already ISO or using dashes.
        QTest::newRow("other literals stay as written")
            << "x in ('13/01/2016', '02/30/2016', ' 02/01/2016', '02/01/16', '2016-02-01', '02-01-2016')"
            << "x in ('13/01/2016', '02/30/2016', ' 02/01/2016', '02/01/16', '2016-02-01', '02-01-2016')"
            << "x in ('13/01/2016', '02/30/2016', ' 02/01/2016', '02/01/16', '2016-02-01', '02-01-2016')"
            << QStringList();
        // A clause built the way a preset query builds it, with Like, is null and not, needs no
        // change on either engine.
        QTest::newRow("preset query clause passes through")
            << " AND ( EMPSERV.AGE > 40 AND EMPLOYEE.EMP_NAME Like 'TAN%' AND EMPLOYEE.TERMINATION_DATE is "
               "null"
               " and not  EMPLOYEE.HIRED_DATE is null and x is not null)and NOT (  EMPSERV.DEPARTMENT = "
               "'MGT' )"
            << " AND ( EMPSERV.AGE > 40 AND EMPLOYEE.EMP_NAME Like 'TAN%' AND EMPLOYEE.TERMINATION_DATE is "
               "null"
               " and not  EMPLOYEE.HIRED_DATE is null and x is not null)and NOT (  EMPSERV.DEPARTMENT = "
               "'MGT' )"
            << " AND ( EMPSERV.AGE > 40 AND EMPLOYEE.EMP_NAME Like 'TAN%' AND EMPLOYEE.TERMINATION_DATE is "
               "null"
               " and not  EMPLOYEE.HIRED_DATE is null and x is not null)and NOT (  EMPSERV.DEPARTMENT = "
               "'MGT' )"
            << QStringList();
        // The parameter is written USERID but reported as userid.
        QTest::newRow("status reset")
            << "update empserv set EMPSTATUS=NULL WHERE USERID=:USERID"
            << "update empserv set EMPSTATUS=NULL WHERE USERID=?1"
            << "update empserv set EMPSTATUS=NULL WHERE USERID=$1" << QStringList{"userid"};
        QTest::newRow("single payslip statement")
            << singlePayslipStatement
            << crlf({"select employee.emp_no, tpayslip.payslip",
                     "from EMPLOYEE employee, EMPSERV empserv, TPAYSLIP tpayslip",
                     "where (employee.emp_no=empserv.emp_no)", "and (employee.emp_no=tpayslip.empcode) ",
                     "and (empserv.userid=?1) ", "and (tpayslip.period=?2) ", "and (tpayslip.cycle=?3)",
                     "and (employee.emp_no=?4)"})
            << crlf({"select employee.emp_no, tpayslip.payslip",
                     "from employee employee, empserv empserv, tpayslip tpayslip",
                     "where (employee.emp_no=empserv.emp_no)", "and (employee.emp_no=tpayslip.empcode) ",
                     "and (empserv.userid=$1) ", "and (tpayslip.period=$2) ", "and (tpayslip.cycle=$3)",
                     "and (employee.emp_no=$4)"})
            << QStringList{"userid", "period", "cycle", "emp_no"};
    }
    void translates()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QFETCH(QStringList, parameters);

        // Both dialects must report the same parameter list; only the placeholder form differs.
        const auto onSqlite = SqlDialect(EngineKind::Sqlite).translate(statement);
        QCOMPARE(onSqlite.sql, sqlite);
        QCOMPARE(onSqlite.parameters, parameters);
        const auto onPostgres = SqlDialect(EngineKind::Postgres).translate(statement);
        QCOMPARE(onPostgres.sql, postgres);
        QCOMPARE(onPostgres.parameters, parameters);
    }

    void unterminatedQuotingIsRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("problem");
        QTest::newRow("string literal") << "select * from t where a = 'it''s"
                                        << "Unterminated string literal";
        QTest::newRow("quoted name") << "select * from \"employee.adt where a = 'x'"
                                     << "Unterminated quoted name";
        QTest::newRow("lone quote at the end") << "select '"
                                               << "Unterminated string literal";
    }
    // Checked for both engines: the message starts with the problem, and the error keeps the whole
    // statement, which its text also shows.
    void unterminatedQuotingIsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(QString, problem);
        for (const EngineKind engine : {EngineKind::Sqlite, EngineKind::Postgres}) {
            try {
                SqlDialect(engine).translate(statement);
                QFAIL("no error");
            } catch (const DbError& e) {
                QVERIFY2(e.message().startsWith(problem), qPrintable(e.message()));
                QCOMPARE(e.statement(), statement);
                QVERIFY(e.text().contains(statement));
            }
        }
    }

    // Case of the file name doesn't matter, the .adt suffix is optional, and the table name comes
    // back upper-case.
    void tableNameOf_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("table");
        QTest::newRow("upper") << "EMPLOYEE.ADT"
                               << "EMPLOYEE";
        QTest::newRow("lower") << "employee.adt"
                               << "EMPLOYEE";
        QTest::newRow("bare") << "employee"
                              << "EMPLOYEE";
        QTest::newRow("mixed") << "Pgrp_trx.ADT"
                               << "PGRP_TRX";
    }
    void tableNameOf()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, table);
        QCOMPARE(SqlDialect::tableNameOf(fileName), table);
    }

    // values are bound by position to the translated parameters; rows are the expected results as
    // rows() formats them.
    void runsOnSqlite_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("rows");

        // Of A001's payslips only the one for 201602 cycle M matches; the cycle E and 201601 rows
        // drop out.
        QTest::newRow("single payslip")
            << singlePayslipStatement << QStringList{"MASTER", "201602", "M", "A001"}
            << QStringList{"A001|slip A001 Feb M"};
        // Traced: the MASTER payslips for 201602 M belong to A001, A002 and A004; A002 has a
        // termination date and A004 was born in 1970, so only A001 passes age above 40, year 1975,
        // TAN% and no termination.
        QTest::newRow("recipient list with a preset query")
            << crlf({"select new_ic,emp_name,employee.emp_no, employee.email_ac_no, tpayslip.period",
                     "from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip",
                     "where (employee.emp_no=empserv.emp_no) and ", "(employee.emp_no=tpayslip.empcode) and ",
                     "(empserv.userid=:userid) and ", "(tpayslip.period=:period) and ",
                     "(tpayslip.cycle=:cycle)  ", "and  employee.email_ac_no is not null",
                     " AND ( EMPSERV.AGE > 40 AND extract (year from EMPLOYEE.DOB)  = 1975 AND "
                     "EMPLOYEE.EMP_NAME "
                     "Like 'TAN%' AND EMPLOYEE.TERMINATION_DATE is null )",
                     "order by", "employee.emp_no"})
            << QStringList{"MASTER", "201602", "M"}
            << QStringList{"750101-01-1111|TAN AH KOW|A001|tan@example.com|201602"};
        // Only A002 was born on the second day of the second month, and the negated condition
        // holds because no name is null.
        QTest::newRow("month and day, negated condition")
            << "select emp_no from \"EMPLOYEE.ADT\" employee where extract(MONTH from employee.\"DOB\")=2 "
               "and "
               "extract( day from dob ) = 2 and not (emp_no like 'A00_' and emp_name is null)"
            << QStringList() << QStringList{"A002"};
        // With ISO dates the text comparison works: A002 leaves on the 28th and A004 on the 1st,
        // while A003 on the 29th is above the upper bound.
        QTest::newRow("termination in the payroll month")
            << "select employee.emp_no from \"employee.adt\" employee where 1=1 and ( "
               "(EMPLOYEE.TERMINATION_DATE >= '02/01/2016') and (EMPLOYEE.TERMINATION_DATE <= '02/28/2016' "
               ")) "
               "order by employee.emp_no"
            << QStringList() << QStringList{"A002", "A004"};
        // A001 in ACC was hired on the bound itself, which >= keeps; A002 in HR and A004 in ACC
        // were hired earlier.
        QTest::newRow("hire date by preset filter, quoted order field")
            << "select employee.emp_no,employee.emp_name from \"employee.adt\" employee,\"empserv.adt\" "
               "empserv "
               "where (employee.emp_no = empSERV.emp_no) and (EMPSERV.userid = 'MASTER') AND (( "
               "EMPSERV.DEPARTMENT = 'ACC' OR EMPSERV.DEPARTMENT = 'HR' )AND EMPLOYEE.HIRED_DATE >= "
               "'03/15/2015' ) "
               "Order by employee.\"EMP_NAME\""
            << QStringList() << QStringList{"A001|TAN AH KOW"};
        QTest::newRow("send listing")
            << crlf({"SELECT EMPLOYEE.EMP_NO,EMP_NAME,EMAIL_AC_NO,COMPANY_CODE FROM EMPLOYEE,EMPSERV ",
                     "WHERE EMPLOYEE.EMP_NO=EMPSERV.EMP_NO AND EMPSERV.USERID=:USERID AND EMPSTATUS='I' ",
                     "ORDER BY COMPANY_CODE,EMPLOYEE.EMP_NO"})
            << QStringList{"MASTER"}
            << QStringList{"A001|TAN AH KOW|tan@example.com|C1", "A004|TANG SIEW|tang@example.com|C1",
                           "A003|LIM BOON|<null>|C2"};
    }
    void runsOnSqlite()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        QFETCH(QStringList, rows);

        MemoryDatabase db;
        createPayrollTables(db);
        const auto translated = SqlDialect(EngineKind::Sqlite).translate(statement);
        // rows() binds by position, so the value count must equal the parameter count.
        QCOMPARE(translated.parameters.size(), values.size());
        QCOMPARE(db.rows(translated.sql, values), rows);
    }

    // MASTER owns four service rows, so the reset changes 4, and only A001's CLERK row keeps its
    // status.
    void statusResetRunsOnSqlite()
    {
        MemoryDatabase db;
        createPayrollTables(db);
        const SqlDialect dialect(EngineKind::Sqlite);
        const auto reset =
            dialect.translate(QStringLiteral("update empserv set EMPSTATUS=NULL WHERE USERID=:USERID"));
        // rows() also runs a statement without results; the step ends with SQLITE_DONE and the
        // list stays empty.
        db.rows(reset.sql, {QStringLiteral("MASTER")});
        QCOMPARE(db.changes(), 4);
        const auto left = dialect.translate(
            QStringLiteral("select emp_no, userid from \"EMPSERV.ADT\" s where s.\"EMPSTATUS\" "
                           "is not null"));
        QCOMPARE(db.rows(left.sql, {}), QStringList{QStringLiteral("A001|CLERK")});
    }

    void runsOnTheSqliteOfSqlcipher()
    {
        // Guards the claim above: the statements ran on the engine the product ships.
        QCOMPARE(QString::fromLatin1(sqlite3_libversion()), QStringLiteral(SQLITE_VERSION));
        qInfo("SQLite %s", sqlite3_libversion());
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_SqlDialect.moc"
