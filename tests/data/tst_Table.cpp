// QUORVEL_NEEDS_POSTGRES
#include "DemoSite.h"
#include "TestEnvironment.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::data;

// The payroll table and query operations on both engines, over the demo installation.
class TestTable : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoSite> m_files;
    // Two demo sites built once for the whole run, m_files constructed with false and m_server
    // with true; site() picks between them by engine name.
    std::unique_ptr<test::DemoSite> m_server;

    // Every engine name other than "sqlite" selects the server site.
    const test::DemoSite& site(const QString& engine) const
    {
        return engine == QLatin1String("sqlite") ? *m_files : *m_server;
    }

    // Returns a new connection already opened on the chosen site's company, DEMO unless another
    // code is given. Each test owns its connection, which is destroyed when the unique_ptr leaves
    // scope.
    std::unique_ptr<Connection> connect(const QString& engine,
                                        const QString& code = QStringLiteral("DEMO")) const
    {
        // connectCompany works on the object by reference, so the connection is built first and
        // then connected in place.
        auto connection = std::make_unique<Connection>();
        site(engine).connectCompany(*connection, code);
        return connection;
    }

    // Shared data table for the engine-driven tests. Each such test runs once per row and reads
    // the row's value with QFETCH(QString, engine).
    static void addEngines()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

private Q_SLOTS:
    // Qt Test calls this once before any test slot, so both sites exist before the first site()
    // dereference. Neither site is rebuilt between test slots.
    void initTestCase()
    {
        m_files = std::make_unique<test::DemoSite>(false);
        m_server = std::make_unique<test::DemoSite>(true);
    }

    // Qt Test runs the slot of the same name once for each row its _data slot adds; here that is
    // one row per engine.
    void connectionDescribesItself_data() { addEngines(); }
    // The server engine must report a dictionary connection of type Remote with a PostgreSQL
    // client. The file engine must report Local with an SQLite 3 client.
    void connectionDescribesItself()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        const bool server = engine == QLatin1String("postgres");
        QCOMPARE(connection->isDictionary(), server);
        QCOMPARE(connection->connectionType(), server ? QStringLiteral("Remote") : QStringLiteral("Local"));
        // QVERIFY2 prints the actual version text when the prefix check fails.
        QVERIFY2(connection->clientVersion().startsWith(server ? QStringLiteral("PostgreSQL ")
                                                               : QStringLiteral("SQLite 3.")),
                 qPrintable(connection->clientVersion()));
        // Only the file engine's client version is required to name SQLCipher.
        if (!server)
            QVERIFY(connection->clientVersion().contains(QLatin1String("SQLCipher")));
    }

    void walkInIndexOrderAndStayOnLastRow_data() { addEngines(); }
    // A first/eof/next walk must visit all 40 employees in EMP_NAME order. After the loop eof is
    // true, yet the current row still reads as the last name.
    void walkInIndexOrderAndStayOnLastRow()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table employees(*connection, QStringLiteral("EMPLOYEE.ADT"));
        employees.setIndexFieldNames(QStringLiteral("EMP_NAME"));
        employees.open();
        QStringList names;
        for (employees.first(); !employees.eof(); employees.next())
            names << employees.asString(QStringLiteral("emp_name"));
        // 40 is the demo's employee count, which the other full walks below also expect.
        QCOMPARE(names.size(), 40);
        // Comparing with a sorted copy checks the walk order without hard-coding any names;
        // std::sort orders QString by code units.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // Field names are matched regardless of case: emp_name in the loop and EMP_NAME here read
        // the same column.
        QCOMPARE(employees.asString(QStringLiteral("EMP_NAME")), names.last());
    }

    void findEditAppendPost_data() { addEngines(); }
    // The two-field index lets findKey take a full key (EMP_NO and USERID) or, further down, only
    // its leading field.
    void findEditAppendPost()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table service(*connection, QStringLiteral("EMPSERV.ADT"));
        service.setIndexFieldNames(QStringLiteral("EMP_NO;USERID"));
        service.open();

        // Finds A-0002/ADMIN. Its department is kept to prove later that a missed find does not
        // move off this row.
        QVERIFY(service.findKey({QStringLiteral("A-0002"), QStringLiteral("ADMIN")}));
        const QString department = service.asString(QStringLiteral("DEPARTMENT"));
        // An update follows edit, then setValue, then post. The value reads back after post, and
        // the lower-case field name "age" is accepted.
        service.edit();
        service.setValue(QStringLiteral("age"), 41.25);
        service.setValue(QStringLiteral("EMPSTATUS"), QStringLiteral("I"));
        service.post();
        QCOMPARE(service.asNumber(QStringLiteral("AGE")), 41.25);

        // A missed find leaves the current row where it was.
        QVERIFY(!service.findKey({QStringLiteral("Z-9999"), QStringLiteral("ADMIN")}));
        // Both the key and the other fields read as before, including the EMPSTATUS value just
        // posted.
        QCOMPARE(service.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0002"));
        QCOMPARE(service.asString(QStringLiteral("DEPARTMENT")), department);
        QCOMPARE(service.asString(QStringLiteral("EMPSTATUS")), QStringLiteral("I"));

        // The new row repeats A-0002 but differs in USERID, so its two-field key does not clash
        // with the edited row.
        service.append();
        service.setValue(QStringLiteral("EMP_NO"), QStringLiteral("A-0002"));
        service.setValue(QStringLiteral("USERID"), QStringLiteral("AUDITOR"));
        service.setValue(QStringLiteral("LEN_OF_SVS_MTH"), 15);
        service.post();
        // After post, the current row is the one just appended.
        QCOMPARE(service.asString(QStringLiteral("USERID")), QStringLiteral("AUDITOR"));

        // The appended row takes its place in the index order of a later walk.
        QVERIFY(service.findKey({QStringLiteral("A-0002")}));
        // A key of EMP_NO alone finds the first A-0002 row in index order, which is ADMIN.
        // Stepping forward gives AUDITOR and then CLERK, because ADMIN < AUDITOR < CLERK by
        // USERID.
        QCOMPARE(service.asString(QStringLiteral("USERID")), QStringLiteral("ADMIN"));
        service.next();
        QCOMPARE(service.asString(QStringLiteral("USERID")), QStringLiteral("AUDITOR"));
        service.next();
        QCOMPARE(service.asString(QStringLiteral("USERID")), QStringLiteral("CLERK"));

        // Writing outside edit or insert state is refused with a clear text.
        QVERIFY_THROWS_EXCEPTION(DbError, service.setValue(QStringLiteral("AGE"), 1));
    }

    void rollbackUndoesChanges_data() { addEngines(); }
    // The table is named EMPSERV without the .ADT suffix here; the demo data is expected to hold
    // an A-0010/CLERK row whose EMPSTATUS starts out null.
    void rollbackUndoesChanges()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table service(*connection, QStringLiteral("EMPSERV"));
        service.setIndexFieldNames(QStringLiteral("EMP_NO;USERID"));
        service.open();
        {
            // The Transaction lives only inside this block. Leaving it without a commit must undo
            // both the edit and the append, as the checks after the block expect.
            Transaction transaction(*connection);
            QVERIFY(service.findKey({QStringLiteral("A-0010"), QStringLiteral("CLERK")}));
            service.edit();
            service.setValue(QStringLiteral("EMPSTATUS"), QStringLiteral("I"));
            service.post();
            service.append();
            service.setValue(QStringLiteral("EMP_NO"), QStringLiteral("A-0010"));
            service.setValue(QStringLiteral("USERID"), QStringLiteral("GHOST"));
            service.post();
        } // no commit: rolled back
        // Once the Transaction object is destroyed, the connection must no longer report an open
        // transaction.
        QVERIFY(!connection->inTransaction());
        // The appended GHOST row is gone, and the edited CLERK row's EMPSTATUS is null again.
        QVERIFY(!service.findKey({QStringLiteral("A-0010"), QStringLiteral("GHOST")}));
        QVERIFY(service.findKey({QStringLiteral("A-0010"), QStringLiteral("CLERK")}));
        QVERIFY(service.isNull(QStringLiteral("EMPSTATUS")));
    }

    void filterAndBookmarks_data() { addEngines(); }
    // setRowFilter installs a predicate over each Record, but it takes effect only after
    // setFiltered(true). Turning it off again must give back all 40 rows.
    void filterAndBookmarks()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table employees(*connection, QStringLiteral("employee"));
        employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
        employees.open();
        employees.setRowFilter([](const Record& row) {
            return row.asString(QStringLiteral("DEPARTMENT_CODE")) == QLatin1String("HR");
        });
        employees.setFiltered(true);
        int hr = 0;
        for (employees.first(); !employees.eof(); employees.next()) {
            QCOMPARE(employees.asString(QStringLiteral("DEPARTMENT_CODE")), QStringLiteral("HR"));
            ++hr;
        }
        // The HR count is only bounded (some rows but not all), so the test does not depend on the
        // demo's exact split.
        QVERIFY(hr > 0 && hr < 40);
        employees.setFiltered(false);
        int all = 0;
        for (employees.first(); !employees.eof(); employees.next())
            ++all;
        QCOMPARE(all, 40);

        // locate searches one field for a value and makes the match current. The bookmark taken
        // there brings the table back after first(), and next then continues in EMP_NO order from
        // A-0020 to A-0021.
        QVERIFY(employees.locate(QStringLiteral("EMP_NO"), QStringLiteral("A-0020")));
        const Table::Bookmark mark = employees.bookmark();
        employees.first();
        QCOMPARE(employees.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0001"));
        QVERIFY(employees.gotoBookmark(mark));
        QCOMPARE(employees.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0020"));
        employees.next();
        QCOMPARE(employees.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0021"));
    }

    void datesAndEmptyValues_data() { addEngines(); }
    // asDate returns the stored date as a QDate. asString on a date field formats it as
    // day/month/year with slashes, so 2026-12-29 reads as 29/12/2026.
    void datesAndEmptyValues()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table employees(*connection, QStringLiteral("EMPLOYEE.ADT"));
        employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
        employees.open();
        QVERIFY(employees.findKey({QStringLiteral("A-0008")}));
        QCOMPARE(employees.asDate(QStringLiteral("DOB")), QDate(1899, 12, 30));
        QVERIFY(employees.findKey({QStringLiteral("A-0005")}));
        QCOMPARE(employees.asDate(QStringLiteral("TERMINATION_DATE")), QDate(2026, 12, 29));
        QCOMPARE(employees.asString(QStringLiteral("TERMINATION_DATE")), QStringLiteral("29/12/2026"));
        QVERIFY(employees.findKey({QStringLiteral("A-0004")}));
        // QString() compares equal to an empty string as well, so this checks that E_PASS reads as
        // empty, not that it is null.
        QCOMPARE(employees.asString(QStringLiteral("E_PASS")), QString());
    }

    void blobToFile_data() { addEngines(); }
    // The DEMO company's payslip table has a TPAYSLIP blob field. saveBlobToFile writes the
    // located row's bytes to a file, which is checked here by its %PDF- header.
    void blobToFile()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table payslips(*connection, QStringLiteral("TPAYSLIP.adt"));
        payslips.open();
        // hasField is matched regardless of case, as the lower-case tpayslip shows.
        QVERIFY(payslips.hasField(QStringLiteral("tpayslip")));
        QVERIFY(payslips.locate(QStringLiteral("PERIOD"), QStringLiteral("202612")));
        // QTemporaryDir deletes the folder and the written file when it goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("payslip.pdf"));
        payslips.saveBlobToFile(QStringLiteral("TPAYSLIP"), file);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));

        // The NOPDF company opens the same table name without that field, so hasField answers
        // false instead of throwing.
        auto other = connect(engine, QStringLiteral("NOPDF"));
        Table plain(*other, QStringLiteral("TPAYSLIP.adt"));
        plain.open();
        QVERIFY(!plain.hasField(QStringLiteral("TPAYSLIP")));
    }

    // The statements fixed in the program, run as written.
    void fixedStatementsRun_data() { addEngines(); }
    // setSql takes the statement as a list of lines. Tables are quoted with their .adt suffix and
    // aliased, and setParam binds each :name marker by its name without the colon.
    void fixedStatementsRun()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Query payslip(*connection);
        payslip.setSql(
            {QStringLiteral("select employee.emp_no, tpayslip.payslip"),
             QStringLiteral(
                 "from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip"),
             QStringLiteral("where (employee.emp_no=empserv.emp_no)"),
             QStringLiteral("and (employee.emp_no=tpayslip.empcode) "),
             QStringLiteral("and (empserv.userid=:userid) "),
             QStringLiteral("and (tpayslip.period=:period) "), QStringLiteral("and (tpayslip.cycle=:cycle)"),
             QStringLiteral("and (employee.emp_no=:emp_no)")});
        payslip.setParam(QStringLiteral("userid"), QStringLiteral("ADMIN"));
        payslip.setParam(QStringLiteral("period"), QStringLiteral("202612"));
        payslip.setParam(QStringLiteral("cycle"), QStringLiteral("E"));
        payslip.setParam(QStringLiteral("emp_no"), QStringLiteral("A-0001"));
        // The installation's table password is registered for employee.adt before open, since the
        // statement reads that table.
        payslip.setTablePassword(QStringLiteral("employee.adt"),
                                 site(engine).installation().settings().tablePassword);
        payslip.open();
        // Exactly one row is expected for this employee, period and cycle: eof is false after open
        // and true after one next.
        QVERIFY(!payslip.eof());
        QCOMPARE(payslip.asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0001"));
        // The payslip column, read as a string, must hold the payslip's heading text for this
        // period and cycle.
        QVERIFY(payslip.asString(QStringLiteral("payslip"))
                    .contains(QLatin1String("PAYSLIP FOR PERIOD 202612  CYCLE E")));
        payslip.next();
        QVERIFY(payslip.eof());

        Query status(*connection);
        status.setSql({QStringLiteral("update empserv set EMPSTATUS='I' WHERE USERID=:USERID")});
        status.setParam(QStringLiteral("USERID"), QStringLiteral("CLERK"));
        // execSql returns the number of rows changed. All 40 CLERK rows are set to I, and the
        // second statement sets them back to NULL.
        QCOMPARE(status.execSql(), qint64(40));
        status.setSql({QStringLiteral("update empserv set EMPSTATUS=NULL WHERE USERID=:USERID")});
        QCOMPARE(status.execSql(), qint64(40));
    }

    // A statement is prepared once per text and used again: two queries of one text open at once each keep
    // their own rows, and a query closed before its last row leaves no read open that would hold up another
    // connection's write.
    void statementsUsedAgainKeepTheirOwnRows_data() { addEngines(); }
    // outer stays open on its rows while each pass opens an inner query with the same text.
    // Starting from outer's emp_no, each inner must return that same row first, so every pair
    // matches.
    void statementsUsedAgainKeepTheirOwnRows()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        const QStringList byNumber{QStringLiteral("select emp_no, emp_name from \"employee.adt\" employee"),
                                   QStringLiteral("where emp_no >= :from order by emp_no")};
        Query outer(*connection);
        outer.setSql(byNumber);
        outer.setParam(QStringLiteral("from"), QStringLiteral("A-0038"));
        outer.open();
        QStringList pairs;
        for (; !outer.eof(); outer.next()) {
            Query inner(*connection);
            inner.setSql(byNumber);
            inner.setParam(QStringLiteral("from"), outer.asString(QStringLiteral("emp_no")));
            inner.open();
            QCOMPARE(inner.asString(QStringLiteral("emp_name")), outer.asString(QStringLiteral("emp_name")));
            pairs << outer.asString(QStringLiteral("emp_no")) + QLatin1Char('/') +
                         inner.asString(QStringLiteral("emp_no"));
        }
        QCOMPARE(pairs, (QStringList{QStringLiteral("A-0038/A-0038"), QStringLiteral("A-0039/A-0039"),
                                     QStringLiteral("A-0040/A-0040")}));

        // Reopening outer with a new parameter restarts it at A-0001. It is closed after one row,
        // and then a write through a second connection must still change all 40 CLERK rows.
        outer.setParam(QStringLiteral("from"), QStringLiteral("A-0001"));
        outer.open();
        QCOMPARE(outer.asString(QStringLiteral("emp_no")), QStringLiteral("A-0001"));
        outer.close();
        auto other = connect(engine);
        Query write(*other);
        write.setSql({QStringLiteral("update empserv set EMPSTATUS='I' WHERE USERID=:USERID")});
        write.setParam(QStringLiteral("USERID"), QStringLiteral("CLERK"));
        QCOMPARE(write.execSql(), qint64(40));
    }

    void statementErrorsCarryTheStatement_data() { addEngines(); }
    // A DbError carries the statement text, with its lines joined by CR LF, apart from the
    // message, which names the unknown field.
    void statementErrorsCarryTheStatement()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Query query(*connection);
        query.setSql(
            {QStringLiteral("select nosuchfield"), QStringLiteral("from \"employee.adt\" employee")});
        try {
            query.open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.statement(), QStringLiteral("select nosuchfield\r\nfrom \"employee.adt\" employee"));
            QVERIFY2(e.message().contains(QLatin1String("nosuchfield")), qPrintable(e.message()));
        }
        query.setSql({QStringLiteral("select * from employee where emp_no=:emp_no")});
        QVERIFY_THROWS_EXCEPTION(DbError, query.open()); // parameter without a value

        // Opening a table that does not exist throws a DbError whose text names the table.
        Table missing(*connection, QStringLiteral("NOSUCH.ADT"));
        try {
            missing.open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QLatin1String("NOSUCH")), qPrintable(e.text()));
        }
    }

    // Each row pairs an engine with a bad secret: a wrong or empty key for the file engine, and a
    // wrong password for the server.
    void wrongSecretsGiveClearErrors_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("secret");
        QTest::newRow("sqlite wrong key") << QStringLiteral("sqlite") << QStringLiteral("WRONG-KEY");
        QTest::newRow("sqlite no key") << QStringLiteral("sqlite") << QString();
        QTest::newRow("postgres wrong password")
            << QStringLiteral("postgres") << QStringLiteral("wrong-pass-123");
    }
    // Connects by hand instead of through connect() so the secret can be wrong. The server takes
    // it as the dictionary user's password, the file engine as its table password.
    void wrongSecretsGiveClearErrors()
    {
        QFETCH(QString, engine);
        QFETCH(QString, secret);
        const Installation installation = site(engine).installation();
        Connection connection;
        connection.setPath(installation.companyPath(QStringLiteral("DEMO")));
        if (engine == QLatin1String("postgres"))
            connection.setLogin(installation.settings().dictionaryUser, secret);
        else
            connection.setTablePassword(secret);
        try {
            connection.connect();
            QFAIL("connected with a wrong secret");
        } catch (const DbError& e) {
            // The error text must name the company path in native separators and state the
            // engine's own reason.
            QVERIFY2(
                e.text().contains(QDir::toNativeSeparators(installation.companyPath(QStringLiteral("DEMO")))),
                qPrintable(e.text()));
            if (engine == QLatin1String("sqlite"))
                QVERIFY2(e.text().contains(QLatin1String("file is encrypted or is not a database")),
                         qPrintable(e.text()));
            else
                QVERIFY2(e.text().contains(QLatin1String("password authentication failed")),
                         qPrintable(e.text()));
            // The empty secret is skipped because every text contains the empty string; any other
            // secret must not appear in the error text.
            if (!secret.isEmpty())
                QVERIFY(!e.text().contains(secret));
        }
        // A failed connect leaves the connection unconnected.
        QVERIFY(!connection.isConnected());
    }

    // Runs once, without engine rows, since neither path exists. A path ending in .ADD is taken as
    // a dictionary from the path alone, before connect is called.
    void missingFolderOrDictionary()
    {
        Connection folder;
        folder.setPath(QStringLiteral("/nonexistent/COMPANY/XYZ"));
        QVERIFY_THROWS_EXCEPTION(DbError, folder.connect());
        Connection dictionary;
        dictionary.setPath(QStringLiteral("/nonexistent/COMPANY/XYZ/XYZ.ADD"));
        QVERIFY(dictionary.isDictionary());
        QVERIFY_THROWS_EXCEPTION(DbError, dictionary.connect());
    }

    // On the file engine, enableEncryption checks the password it is given: the installation's
    // table password passes, and any other throws.
    void tablePasswordIsChecked()
    {
        auto connection = connect(QStringLiteral("sqlite"));
        Table pass(*connection, QStringLiteral("PASS.ADT"));
        pass.open();
        pass.enableEncryption(m_files->installation().settings().tablePassword);
        QVERIFY_THROWS_EXCEPTION(DbError, pass.enableEncryption(QStringLiteral("nope")));
        // A dictionary guards its own tables: no password is checked there.
        auto server = connect(QStringLiteral("postgres"));
        Table serverPass(*server, QStringLiteral("PASS.ADT"));
        serverPass.open();
        // On the server, any password is accepted.
        serverPass.enableEncryption(QStringLiteral("anything"));
    }

    // Updating every row during a walk: the walk sees each row once, in order.
    void updateWhileWalking_data() { addEngines(); }
    // Each row is edited and posted while the walk stands on it. visited numbers each post, so
    // "seen 40" on A-0040 shows the last post landed on the last row.
    void updateWhileWalking()
    {
        QFETCH(QString, engine);
        auto connection = connect(engine);
        Table employees(*connection, QStringLiteral("EMPLOYEE"));
        employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
        employees.open();
        int visited = 0;
        for (employees.first(); !employees.eof(); employees.next()) {
            employees.edit();
            employees.setValue(QStringLiteral("MESSAGE1"), QStringLiteral("seen %1").arg(++visited));
            employees.post();
        }
        QCOMPARE(visited, 40);
        QVERIFY(employees.findKey({QStringLiteral("A-0040")}));
        QCOMPARE(employees.asString(QStringLiteral("MESSAGE1")), QStringLiteral("seen 40"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because a QObject class is declared in
// this .cpp file.
QTEST_MAIN(TestTable)
#include "tst_Table.moc"
