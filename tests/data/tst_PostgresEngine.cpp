// QUORVEL_NEEDS_POSTGRES
#include "data/DbError.h"
#include "data/PostgresEngine.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QTest>

using quorvel::data::DbError;
using quorvel::data::EngineKind;
using quorvel::data::PostgresEngine;
using quorvel::data::PostgresLogin;

namespace {

// Every engine in this test logs in with the environment's admin credentials; only the database
// name changes.
PostgresLogin adminLogin(const QString& dbname)
{
    const quorvel::test::PostgresServer server = quorvel::test::testPostgresServer();
    return PostgresLogin{server.host, server.port, dbname, QString(), server.adminUser, server.adminPassword};
}

// Meant for a query that yields one row. It returns the first column as a number, or -1 when no
// row comes back, a value no count(*) can give, so the comparison fails.
qint64 countRows(PostgresEngine& engine, const QString& sql, const QList<QVariant>& params = {})
{
    auto cursor = engine.select(sql, params);
    if (!cursor->next())
        return -1;
    return cursor->value(0).toLongLong();
}

} // namespace

// Each run works in a database of its own, created here and dropped at the end, so that runs never
// see each other's rows.
class TestPostgresEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_admin = std::make_unique<PostgresEngine>(adminLogin(QStringLiteral("postgres")));
        m_dbname = QStringLiteral("qv_test_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate());
        // CREATE DATABASE takes no parameters, so the name goes through quoteIdentifier. The name
        // holds only lower-case letters, digits and underscores, so quoting keeps it as is.
        m_admin->execute(QStringLiteral("CREATE DATABASE ") + m_admin->quoteIdentifier(m_dbname));
        m_db = std::make_unique<PostgresEngine>(adminLogin(m_dbname));
        // employee gets the engine's own rowid column, so insert() can return rowids and queries
        // can filter on rowid.
        m_db->execute(
            QStringLiteral("CREATE TABLE employee (") + PostgresEngine::rowIdColumnDefinition() +
            QStringLiteral(", emp_no varchar(12), emp_name varchar(40), age integer, salary numeric(12,2),"
                           " active boolean, dob date, photo bytea)"));
    }

    void cleanupTestCase()
    {
        // m_db is closed before the drop so its own session does not hold the database; WITH
        // (FORCE) ends any other session still connected.
        m_db.reset();
        // initTestCase may have failed before the admin engine or the name existed.
        if (m_admin && !m_dbname.isEmpty())
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_admin->quoteIdentifier(m_dbname) +
                             QStringLiteral(" WITH (FORCE)"));
    }

    // Emptying employee before each test function keeps row counts independent of the order tests
    // run in.
    void init() { m_db->execute(QStringLiteral("DELETE FROM employee")); }

    void describesItself()
    {
        QCOMPARE(m_db->kind(), EngineKind::Postgres);
        QCOMPARE(m_db->connectionType(), QStringLiteral("Remote"));
        QVERIFY2(m_db->clientVersion().startsWith(QLatin1String("PostgreSQL 1")),
                 qPrintable(m_db->clientVersion()));
        // Parameters are numbered Postgres-style, from $1 upward.
        QCOMPARE(m_db->placeholder(12), QStringLiteral("$12"));
        QCOMPARE(m_db->rowIdColumn(), QStringLiteral("rowid"));
    }

    void quoteIdentifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted"); // empty: refused
        // Accepted names are folded to lower case and always double-quoted.
        QTest::newRow("upper case") << QStringLiteral("EMP_NO") << QStringLiteral("\"emp_no\"");
        QTest::newRow("mixed with digits") << QStringLiteral("Pgrp_Trx2") << QStringLiteral("\"pgrp_trx2\"");
        QTest::newRow("empty") << QString() << QString();
        // The refused rows show that names are not escaped: a blank, quote, dot, semicolon,
        // non-ASCII letter or empty name makes quoteIdentifier throw DbError.
        QTest::newRow("blank") << QStringLiteral("emp no") << QString();
        QTest::newRow("quote") << QStringLiteral("a\"b") << QString();
        QTest::newRow("file name") << QStringLiteral("employee.adt") << QString();
        QTest::newRow("statement") << QStringLiteral("x;drop table employee") << QString();
        QTest::newRow("non-ascii letter") << QStringLiteral("empl\u00f6yee") << QString();
    }
    void quoteIdentifier()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        // An empty expected value marks a row that must throw.
        if (quoted.isEmpty())
            QVERIFY_THROWS_EXCEPTION(DbError, m_db->quoteIdentifier(name));
        else
            QCOMPARE(m_db->quoteIdentifier(name), quoted);
    }

    // What goes in through insert() comes back through select() with the type the callers expect.
    void typeRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        QByteArray allBytes;
        // allBytes holds every byte value from 0 to 255, zero included, so the bytea transfer is
        // checked for each one.
        for (int b = 0; b < 256; ++b)
            allBytes.append(static_cast<char>(b));
        // Quotes, a backslash, a semicolon, a comment marker and non-Latin letters must all come
        // back unchanged.
        const QString awkward = QStringLiteral("O'Brien \"Jr\" \\ ; -- \u00e9\u4e2d");
        QTest::newRow("text") << "emp_name" << QVariant(awkward) << QVariant(awkward);
        QTest::newRow("empty text") << "emp_name" << QVariant(QStringLiteral(""))
                                    << QVariant(QStringLiteral(""));
        // Integer columns read back as qint64 whatever was written, so the int 42 returns as
        // qint64 42.
        QTest::newRow("int") << "age" << QVariant(42) << QVariant(qint64(42));
        QTest::newRow("qint64") << "age" << QVariant(qint64(-7)) << QVariant(qint64(-7));
        QTest::newRow("double") << "salary" << QVariant(1234.56) << QVariant(1234.56);
        // The numeric column takes the text 99.5 and reads back as a double.
        QTest::newRow("number as text") << "salary" << QVariant(QStringLiteral("99.5")) << QVariant(99.5);
        QTest::newRow("true") << "active" << QVariant(true) << QVariant(true);
        QTest::newRow("false") << "active" << QVariant(false) << QVariant(false);
        QTest::newRow("date") << "dob" << QVariant(QDate(1990, 5, 1)) << QVariant(QDate(1990, 5, 1));
        // An invalid QDate is stored as NULL and read back as a null QVariant.
        QTest::newRow("invalid date is null") << "dob" << QVariant(QDate()) << QVariant();
        QTest::newRow("bytea") << "photo" << QVariant(allBytes) << QVariant(allBytes);
        // An empty but non-null QByteArray must come back non-null, unlike the null bytea row
        // below.
        QTest::newRow("empty bytea") << "photo" << QVariant(QByteArray("")) << QVariant(QByteArray(""));
        QTest::newRow("null text") << "emp_name" << QVariant() << QVariant();
        QTest::newRow("null integer") << "age" << QVariant() << QVariant();
        QTest::newRow("null bytea") << "photo" << QVariant() << QVariant();
    }
    void typeRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        // Table and column are passed upper-case to check that insert() folds them; the returned
        // rowid then picks the one row.
        const qint64 rowid = m_db->insert(QStringLiteral("EMPLOYEE"), {column.toUpper()}, {written});
        auto cursor = m_db->select(
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM employee WHERE rowid = $1"), {rowid});
        QCOMPARE(cursor->columnCount(), 1);
        QCOMPARE(cursor->columnName(0), column);
        QVERIFY(cursor->next());
        const QVariant value = cursor->value(0);
        // Type and value are compared only when a value is expected, so null rows pass on nullness
        // alone.
        QCOMPARE(value.isNull(), read.isNull());
        if (!read.isNull()) {
            QCOMPARE(value.metaType(), read.metaType());
            QCOMPARE(value, read);
        }
        QVERIFY(!cursor->next());
    }

    void insertReturnsIncreasingRowIds()
    {
        const qint64 first =
            m_db->insert(QStringLiteral("employee"), {QStringLiteral("EMP_NO")}, {QStringLiteral("A")});
        // An insert with no columns still makes a row and returns a larger rowid. The next two
        // calls throw: one has a column with no value, and the other has a name that
        // quoteIdentifier refuses.
        const qint64 second = m_db->insert(QStringLiteral("employee"), {}, {});
        QVERIFY(second > first);
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 m_db->insert(QStringLiteral("employee"), {QStringLiteral("EMP_NO")}, {}));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp no")}, {1}));
    }

    // Parameters are data, whatever they contain, and work inside the cursor's statement.
    void parametersFilterRows()
    {
        m_db->insert(QStringLiteral("employee"),
                     {QStringLiteral("emp_no"), QStringLiteral("age"), QStringLiteral("dob"),
                      QStringLiteral("active"), QStringLiteral("photo")},
                     {QStringLiteral("E1"), 30, QDate(1990, 1, 1), true, QByteArray("\x00\x01", 2)});
        // This emp_no looks like SQL, but it is stored and matched as plain text.
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no"), QStringLiteral("age")},
                     {QStringLiteral("x' OR '1'='1"), 50});
        const QString sql = QStringLiteral(
            "SELECT emp_no FROM employee WHERE age < $1 AND dob = $2 AND active = $3 AND photo = $4");
        // Only E1 meets all four conditions: the other row is aged 50 and has null dob, active and
        // photo.
        auto cursor = m_db->select(sql, {40, QDate(1990, 1, 1), true, QByteArray("\x00\x01", 2)});
        QVERIFY(cursor->next());
        QCOMPARE(cursor->value(0).toString(), QStringLiteral("E1"));
        QVERIFY(!cursor->next());

        QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM employee WHERE emp_no = $1"),
                           {QStringLiteral("x' OR '1'='1")}),
                 1);
        // LIKE '%' matches both rows, and execute returns the number of rows changed.
        QCOMPARE(m_db->execute(QStringLiteral("UPDATE employee SET age = age + 1 WHERE emp_no LIKE $1"),
                               {QStringLiteral("%")}),
                 2);
        // A statement that changes no row returns 0.
        QCOMPARE(m_db->execute(QStringLiteral("UPDATE employee SET age = 0 WHERE false")), 0);
    }

    // A walk over many rows with an update of each row on the same engine, a commit and a second
    // select in the middle: the cursor keeps its rows as they were when it was opened.
    void streamingWalkWithUpdates()
    {
        // 20000 rows is far more than one 500-row batch, so the walk keeps fetching from the
        // server while updates run on the same engine.
        const int total = 20000;
        m_db->execute(QStringLiteral("CREATE TABLE walk (") + PostgresEngine::rowIdColumnDefinition() +
                      QStringLiteral(", n integer, done boolean)"));
        // generate_series fills n with 1 to 20000 in a single statement, with the count passed as
        // a parameter.
        m_db->execute(
            QStringLiteral("INSERT INTO walk (n, done) SELECT g, false FROM generate_series(1, $1) g"),
            {total});
        auto cursor = m_db->select(QStringLiteral("SELECT rowid, n FROM walk ORDER BY rowid"));
        QCOMPARE(cursor->columnName(0), QStringLiteral("rowid"));
        int seen = 0;
        qint64 lastRowId = 0;
        while (cursor->next()) {
            ++seen;
            const qint64 rowid = cursor->value(0).toLongLong();
            // Rising rowids and n equal to the position show each row comes once, in order,
            // despite the updates to rows already read.
            QVERIFY(rowid > lastRowId);
            lastRowId = rowid;
            QCOMPARE(cursor->value(1).toLongLong(), qint64(seen));
            // At row 10000 the update runs inside an explicit transaction. There the count sees
            // all 10000 updates so far, and the commit must leave the open cursor working.
            if (seen == total / 2) {
                m_db->begin();
                QCOMPARE(m_db->execute(QStringLiteral("UPDATE walk SET done = true, n = -n WHERE rowid = $1"),
                                       {rowid}),
                         1);
                QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM walk WHERE done")),
                         qint64(seen));
                m_db->commit();
            } else {
                // Every other row is updated outside any explicit transaction while the cursor
                // stays open.
                QCOMPARE(m_db->execute(QStringLiteral("UPDATE walk SET done = true, n = -n WHERE rowid = $1"),
                                       {rowid}),
                         1);
            }
        }
        QCOMPARE(seen, total);
        QVERIFY(!cursor->next());
        // Every row was updated exactly once: marked done and negated.
        QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM walk WHERE done AND n < 0")),
                 qint64(total));
        // Once the walk has read past its last row, this engine has no server cursor left open.
        QCOMPARE(openServerCursors(), 0);
    }

    // A cursor opened inside a transaction survives its commit and is closed when given up early.
    void cursorSurvivesCommitAndClosesEarly()
    {
        // 1200 rows is more than the 700 read below, so the cursor is given up with rows still
        // unread.
        for (int i = 0; i < 1200; ++i)
            m_db->insert(QStringLiteral("employee"), {QStringLiteral("age")}, {i});
        m_db->begin();
        auto cursor = m_db->select(QStringLiteral("SELECT age FROM employee ORDER BY rowid"));
        QVERIFY(cursor->next());
        // The transaction that opened the cursor ends after a single row has been read.
        m_db->commit();
        int seen = 1;
        // Ages were inserted from 0 upward in rowid order, so each age equals the number of rows
        // read before it.
        while (cursor->next() && seen < 700)
            QCOMPARE(cursor->value(0).toLongLong(), qint64(seen++));
        // The cursor still has rows, so exactly one server cursor stays open until reset() gives
        // it up.
        QCOMPARE(openServerCursors(), 1);
        cursor.reset();
        QCOMPARE(openServerCursors(), 0);
    }

    // A cursor given up while the transaction has failed is closed once the transaction is over.
    void cursorGivenUpInFailedTransactionIsClosedLater()
    {
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("age")}, {1});
        // This cursor is opened before the transaction begins.
        auto cursor = m_db->select(QStringLiteral("SELECT age FROM employee"));
        m_db->begin();
        // The failed statement leaves the transaction failed, so the reset() below falls while it
        // is failed. Checking after rollback proves the cursor was closed once the transaction
        // ended.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(QStringLiteral("SELECT * FROM no_such_table")));
        cursor.reset();
        m_db->rollback();
        QCOMPARE(openServerCursors(), 0);
    }

    // A rollback to a savepoint drops the cursors opened after it; giving such a cursor up must not
    // fail the transaction around it.
    void cursorDroppedBySavepointLeavesTransactionIntact()
    {
        m_db->begin();
        m_db->savepoint(QStringLiteral("walk"));
        auto cursor = m_db->select(QStringLiteral("SELECT age FROM employee"));
        // Rolling back to the savepoint removes the cursor on the server. The insert and the
        // commit that follow show that the later reset() left the transaction usable, with one row
        // kept.
        m_db->rollbackToSavepoint(QStringLiteral("walk"));
        cursor.reset();
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no")}, {QStringLiteral("kept")});
        m_db->commit();
        QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM employee")), 1);
    }

    void cursorOutlivingItsEngineFailsCleanly()
    {
        // 600 rows is more than the 500 the cursor holds from its first batch.
        for (int i = 0; i < 600; ++i)
            m_db->insert(QStringLiteral("employee"), {QStringLiteral("age")}, {i});
        auto engine = std::make_unique<PostgresEngine>(adminLogin(m_dbname));
        auto cursor = engine->select(QStringLiteral("SELECT age FROM employee"));
        // The engine goes while the cursor is open. The cursor still serves its first 500 rows,
        // then throws DbError carrying its own statement when it needs more.
        engine.reset();
        int seen = 0;
        try {
            while (cursor->next())
                ++seen;
            QFAIL("reading past the first batch of a closed engine did not fail");
        } catch (const DbError& e) {
            QCOMPARE(seen, 500);
            QCOMPARE(e.statement(), QStringLiteral("SELECT age FROM employee"));
        }
    }

    void transactions()
    {
        QVERIFY(!m_db->inTransaction());
        m_db->begin();
        QVERIFY(m_db->inTransaction());
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no")}, {QStringLiteral("undone")});
        // Rollback discards the insert and leaves no transaction open.
        m_db->rollback();
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM employee")), 0);

        m_db->begin();
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no")}, {QStringLiteral("kept")});
        m_db->savepoint(QStringLiteral("before_b"));
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no")}, {QStringLiteral("dropped")});
        // Rolling back to before_b drops only 'dropped'. Releasing s2 right after creating it
        // changes nothing, so only 'kept' is committed.
        m_db->rollbackToSavepoint(QStringLiteral("before_b"));
        m_db->savepoint(QStringLiteral("s2"));
        m_db->releaseSavepoint(QStringLiteral("s2"));
        m_db->commit();
        auto cursor = m_db->select(QStringLiteral("SELECT emp_no FROM employee"));
        QVERIFY(cursor->next());
        QCOMPARE(cursor->value(0).toString(), QStringLiteral("kept"));
        QVERIFY(!cursor->next());
    }

    // The server silently turns COMMIT of a failed transaction into ROLLBACK; that must not pass as saved.
    void commitOfFailedTransactionThrows()
    {
        m_db->begin();
        m_db->insert(QStringLiteral("employee"), {QStringLiteral("emp_no")}, {QStringLiteral("lost")});
        // Division by zero fails the transaction, yet inTransaction stays true until commit. The
        // commit throws, leaving no transaction and no row.
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->execute(QStringLiteral("SELECT 1/0")));
        QVERIFY(m_db->inTransaction());
        QVERIFY_THROWS_EXCEPTION(DbError, m_db->commit());
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(countRows(*m_db, QStringLiteral("SELECT count(*) FROM employee")), 0);
    }

    void failingStatementCarriesMessageAndStatement_data()
    {
        QTest::addColumn<bool>("viaSelect");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // Each row names the call to use. message is the server's own text, and statement is the
        // SQL exactly as passed.
        QTest::newRow("execute, missing table") << false << QStringLiteral("UPDATE nowhere SET a = 1")
                                                << QStringLiteral("relation \"nowhere\" does not exist");
        QTest::newRow("select, missing table") << true << QStringLiteral("SELECT * FROM nowhere")
                                               << QStringLiteral("relation \"nowhere\" does not exist");
        QTest::newRow("select, missing column") << true << QStringLiteral("SELECT bogus FROM employee")
                                                << QStringLiteral("column \"bogus\" does not exist");
        // Two statements in one string are refused, as the expected server message shows for a
        // prepared statement.
        QTest::newRow("execute, two statements")
            << false << QStringLiteral("DELETE FROM employee; DELETE FROM employee")
            << QStringLiteral("cannot insert multiple commands into a prepared statement");
    }
    void failingStatementCarriesMessageAndStatement()
    {
        QFETCH(bool, viaSelect);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            if (viaSelect)
                m_db->select(sql);
            else
                m_db->execute(sql);
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.statement(), sql);
        }
        // A failed statement outside a transaction leaves no transaction behind.
        QVERIFY(!m_db->inTransaction());
    }

    void wrongPasswordIsClearAndSecret()
    {
        PostgresLogin login = adminLogin(m_dbname);
        // A password with a blank and quotes checks that the error names the failure and never
        // contains the password.
        login.password = QStringLiteral("Wr0ng 'pass' word");
        try {
            PostgresEngine engine(login);
            QFAIL("connected with a wrong password");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("password authentication failed")),
                     qPrintable(e.message()));
            QVERIFY(!e.text().contains(QLatin1String("Wr0ng")));
            // The server message is passed on without surrounding whitespace.
            QCOMPARE(e.message(), e.message().trimmed());
        }
    }

    void connectRejectsUnknownDatabase()
    {
        try {
            // The database name has blanks and must come back quoted in the server's message.
            PostgresEngine engine(adminLogin(QStringLiteral("no such db")));
            QFAIL("connected to a missing database");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("\"no such db\" does not exist")),
                     qPrintable(e.message()));
        }
    }

    void columnsInTableOrder()
    {
        // columns() takes the table name in any case and returns upper-case names in table order,
        // without rowid.
        QCOMPARE(m_db->columns(QStringLiteral("Employee")),
                 QStringList({QStringLiteral("EMP_NO"), QStringLiteral("EMP_NAME"), QStringLiteral("AGE"),
                              QStringLiteral("SALARY"), QStringLiteral("ACTIVE"), QStringLiteral("DOB"),
                              QStringLiteral("PHOTO")}));
        m_db->execute(QStringLiteral("CREATE TABLE shrinking (") + PostgresEngine::rowIdColumnDefinition() +
                      QStringLiteral(", a text, b text, c text)"));
        // A dropped column disappears and the remaining ones keep their order.
        m_db->execute(QStringLiteral("ALTER TABLE shrinking DROP COLUMN b"));
        QCOMPARE(m_db->columns(QStringLiteral("SHRINKING")),
                 QStringList({QStringLiteral("A"), QStringLiteral("C")}));
        // A table with no columns gives an empty list, not an error.
        m_db->execute(QStringLiteral("CREATE TABLE empty_table ()"));
        QCOMPARE(m_db->columns(QStringLiteral("EMPTY_TABLE")), QStringList());
    }

    void missingTable()
    {
        // tableExists takes the name in any case.
        QVERIFY(m_db->tableExists(QStringLiteral("EMPLOYEE")));
        QVERIFY(!m_db->tableExists(QStringLiteral("NOSUCH")));
        try {
            m_db->columns(QStringLiteral("nosuch"));
            QFAIL("no error");
        } catch (const DbError& e) {
            // The error names the table in upper case, whatever case was asked.
            QCOMPARE(e.message(), QStringLiteral("Table not found: NOSUCH"));
        }
        // An index is a relation but not a table.
        QVERIFY(!m_db->tableExists(QStringLiteral("employee_rowid_key")));
    }

private:
    // Cursors of this engine still open on the server, apart from the one asking.
    int openServerCursors()
    {
        // Counts cursors named with the qv prefix and leaves out the count query itself by the
        // pg_cursors text in its statement.
        return static_cast<int>(
            countRows(*m_db, QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name LIKE 'qv%' AND "
                                            "statement NOT LIKE '%pg_cursors%'")));
    }

    // Connected to the postgres database to create and drop the test database.
    std::unique_ptr<PostgresEngine> m_admin;
    // Connected to this run's own database; every test works through it.
    std::unique_ptr<PostgresEngine> m_db;
    QString m_dbname;
};

QTEST_GUILESS_MAIN(TestPostgresEngine)
#include "tst_PostgresEngine.moc"
