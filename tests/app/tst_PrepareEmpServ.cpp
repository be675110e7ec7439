// QUORVEL_NEEDS_POSTGRES
#include "app/CompanySession.h"
#include "app/ServiceRowPreparer.h"
#include "data/Query.h"
#include "support/DemoSite.h"

#include <QTest>
#include <memory>

using namespace quorvel;
using quorvel::test::DemoSite;

// The service rows a login refreshes, on both engines: the figures written, the rows kept, and one
// employee's failure undone alone.
class TestPrepareEmpServ : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_sites[2];
    // One session at a time, over whichever site the current case connected to. cleanup drops it
    // before the next case replaces that site.
    std::unique_ptr<CompanySession> m_session;

    // Every helper goes through the connection's engine, so the same helper SQL runs on SQLite and
    // on PostgreSQL.
    data::DatabaseEngine& engine() { return m_session->connection().engine(); }

    // Runs SQL written with ?1, ?2, ... markers after swapping them for the engine's placeholders.
    void run(const QString& sql, const QList<QVariant>& params = {})
    {
        data::DatabaseEngine& e = engine();
        QString text = sql;
        // Parameters are written ?1, ?2 here and given the engine's own placeholder.
        for (int i = params.size(); i >= 1; --i)
            text.replace(QStringLiteral("?%1").arg(i), e.placeholder(i));
        e.execute(text, params);
    }

    // Reads one column of the EMPSERV row for an employee and user. It returns the text "<no row>"
    // when there is no row, so a missing row can be told from a null column.
    QVariant serviceValue(const QString& empNo, const QString& userId, const QString& field)
    {
        data::DatabaseEngine& e = engine();
        auto cursor =
            e.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4 AND %5=%6")
                         .arg(e.quoteIdentifier(field), e.quoteIdentifier(QStringLiteral("EMPSERV")),
                              e.quoteIdentifier(QStringLiteral("EMP_NO")), e.placeholder(1),
                              e.quoteIdentifier(QStringLiteral("USERID")), e.placeholder(2)),
                     {empNo, userId});
        // No matching row is reported as the marker text rather than as a null value.
        if (!cursor->next())
            return QStringLiteral("<no row>");
        return cursor->value(0);
    }

    // Counts a user's rows in EMPSERV.
    qint64 serviceRowCount(const QString& userId)
    {
        data::DatabaseEngine& e = engine();
        auto cursor = e.select(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3")
                                   .arg(e.quoteIdentifier(QStringLiteral("EMPSERV")),
                                        e.quoteIdentifier(QStringLiteral("USERID")), e.placeholder(1)),
                               {userId});
        // COUNT(*) always yields exactly one row, so the result of next() is not checked.
        cursor->next();
        return cursor->value(0).toLongLong();
    }

    // Sets an employee's birth and hire dates. A null QVariant clears a date.
    void setDates(const QString& empNo, const QVariant& dob, const QVariant& hired)
    {
        data::DatabaseEngine& e = engine();
        run(QStringLiteral("UPDATE %1 SET %2=?1, %3=?2 WHERE %4=?3")
                .arg(e.quoteIdentifier(QStringLiteral("EMPLOYEE")), e.quoteIdentifier(QStringLiteral("DOB")),
                     e.quoteIdentifier(QStringLiteral("HIRED_DATE")),
                     e.quoteIdentifier(QStringLiteral("EMP_NO"))),
            {dob, hired, empNo});
    }

    // Makes every write of one employee's service row fail inside the engine.
    void refuseWritesFor(const QString& empNo)
    {
        data::DatabaseEngine& e = engine();
        const QString table = e.quoteIdentifier(QStringLiteral("EMPSERV"));
        const QString column = e.quoteIdentifier(QStringLiteral("EMP_NO"));
        // A SQLite trigger covers one event, so one trigger is made for INSERT and one for UPDATE.
        // RAISE(ABORT) fails the statement that fired it.
        if (e.kind() == data::EngineKind::Sqlite) {
            for (const char* when : {"INSERT", "UPDATE"})
                run(QStringLiteral("CREATE TRIGGER QV_REFUSE_%1 AFTER %1 ON %2 WHEN NEW.%3 = '%4' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                        .arg(QLatin1String(when), table, column, empNo));
        } else {
            // PostgreSQL triggers call a function. This one raises an error only for the chosen
            // employee's rows and lets every other row through.
            run(QStringLiteral("CREATE FUNCTION qv_refuse() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                               "IF NEW.%1 = '%2' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                               "RETURN NEW; END $f$")
                    .arg(column, empNo));
            // A single trigger serves both inserts and updates, checked after each row is written.
            run(QStringLiteral("CREATE TRIGGER qv_refuse AFTER INSERT OR UPDATE ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION qv_refuse()")
                    .arg(table));
        }
    }

    void connect(bool onServer)
    {
        // m_sites keeps the SQLite and PostgreSQL sites apart. Replacing one slot destroys only
        // the previous site of that engine.
        auto& site = m_sites[onServer ? 1 : 0];
        // A fresh company for each case, so no case sees another's rows.
        site = std::make_unique<DemoSite>(onServer);
        // The session is built on the new site, after cleanup has dropped the one on the old site.
        m_session = std::make_unique<CompanySession>(site->installation());
        m_session->connectCompany(QStringLiteral("DEMO"));
    }

    // Gives each test one row per engine, so every case runs on SQLite and on PostgreSQL.
    static void addEngines()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }

private Q_SLOTS:
    void cleanup() { m_session.reset(); }

    void figuresOfTheWorkedExamples_data() { addEngines(); }
    void figuresOfTheWorkedExamples()
    {
        QFETCH(bool, onServer);
        connect(onServer);
        // A-0001 was hired on day 20 and A-0002 on day 10, either side of the cut-off day 15.
        setDates(QStringLiteral("A-0001"), QDate(1990, 5, 17), QDate(2015, 3, 20));
        setDates(QStringLiteral("A-0002"), QDate(1990, 5, 1), QDate(2015, 3, 10));
        // 201605 is the period the figures below are computed for. All 40 demo employees are
        // prepared.
        const auto outcome = m_session->prepareServiceRows(QStringLiteral("ADMIN"), QStringLiteral("201605"));
        QCOMPARE(outcome.prepared, 40);
        QCOMPARE(outcome.failed, 0);

        // The cut-off day comes from LEAVESET's first row in PERIOD order (202601: 15, not 202612: 20).
        QCOMPARE(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("AGE")).toDouble(),
            26.0833);
        // Hired 20 March 2015, past the cut-off 15, so March does not count: April 2015 to May
        // 2016 is 14 months.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_MTH"))
                .toDouble(),
            14.0);
        // 14 / 12 = 1.1667, rounded to 1.17.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_YRS"))
                .toDouble(),
            1.17);
        // Hired 10 March 2015, on or before the cut-off, so March counts: March 2015 to May 2016
        // is 15 months.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0002"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_MTH"))
                .toDouble(),
            15.0);
        // 15 / 12 = 1.25.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0002"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_YRS"))
                .toDouble(),
            1.25);
        // A-0008 has neither a birth nor a hire date: age 0, hired on 30/12/1899 (day 30 is past the
        // cut-off, so December 1899 does not count).
        QCOMPARE(
            serviceValue(QStringLiteral("A-0008"), QStringLiteral("ADMIN"), QStringLiteral("AGE")).toDouble(),
            0.0);
        // January 1900 to May 2016 is 116 × 12 + 5 = 1397 months.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0008"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_MTH"))
                .toDouble(),
            1397.0);
        // 1397 / 12 = 116.4167, rounded to 116.42.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0008"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_YRS"))
                .toDouble(),
            116.42);

        // Without a cut-off day the month of hire always counts.
        run(QStringLiteral("DELETE FROM %1").arg(engine().quoteIdentifier(QStringLiteral("LEAVESET"))));
        // Closing the session's leave settings makes the next preparation reopen them over the
        // emptied LEAVESET.
        m_session->leaveSettings().close();
        m_session->prepareServiceRows(QStringLiteral("ADMIN"), QStringLiteral("201605"));
        // With no cut-off, A-0001's March 2015 counts, giving 15 months and then 1.25 years.
        QCOMPARE(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_MTH"))
                .toDouble(),
            15.0);
        QCOMPARE(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("LEN_OF_SVS_YRS"))
                .toDouble(),
            1.25);
    }

    void rowsAreUpdatedInPlaceOrAdded_data() { addEngines(); }
    void rowsAreUpdatedInPlaceOrAdded()
    {
        QFETCH(bool, onServer);
        connect(onServer);
        data::DatabaseEngine& e = engine();
        // Marks ADMIN's existing row for A-0001 so the test can tell whether the preparation
        // updates the row in place or replaces it.
        run(QStringLiteral("UPDATE %1 SET %2='I' WHERE %3='A-0001' AND %4='ADMIN'")
                .arg(e.quoteIdentifier(QStringLiteral("EMPSERV")),
                     e.quoteIdentifier(QStringLiteral("EMPSTATUS")),
                     e.quoteIdentifier(QStringLiteral("EMP_NO")),
                     e.quoteIdentifier(QStringLiteral("USERID"))));
        // A row of an employee who has left the employee table.
        e.insert(QStringLiteral("EMPSERV"),
                 {QStringLiteral("EMP_NO"), QStringLiteral("USERID"), QStringLiteral("AGE")},
                 {QStringLiteral("GONE-1"), QStringLiteral("ADMIN"), 50.0});

        // ADMIN already has rows and MASTER has none, so one call updates rows and the other adds
        // them.
        m_session->prepareServiceRows(QStringLiteral("ADMIN"), QStringLiteral("202612"));
        m_session->prepareServiceRows(QStringLiteral("MASTER"), QStringLiteral("202612"));

        // The 40 employees' rows plus GONE-1, which the preparation keeps even though the employee
        // is gone.
        QCOMPARE(serviceRowCount(QStringLiteral("ADMIN")), 41);
        QCOMPARE(serviceRowCount(QStringLiteral("MASTER")), 40);
        // Columns the preparation does not write, such as EMPSTATUS, CATEGORY and OLD_SALARY, keep
        // their old values on an updated row.
        QCOMPARE(serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("EMPSTATUS"))
                     .toString(),
                 QStringLiteral("I"));
        QCOMPARE(serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("CATEGORY"))
                     .toString(),
                 QStringLiteral("STAFF"));
        QCOMPARE(serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("OLD_SALARY"))
                     .toDouble(),
                 3001.0);
        // The age, which the preparation does write, is filled in on the same row.
        QVERIFY(serviceValue(QStringLiteral("A-0001"), QStringLiteral("ADMIN"), QStringLiteral("AGE"))
                    .toDouble() > 0);
        QCOMPARE(
            serviceValue(QStringLiteral("GONE-1"), QStringLiteral("ADMIN"), QStringLiteral("AGE")).toDouble(),
            50.0);
        // A new user's rows carry only what the preparation writes.
        QVERIFY(serviceValue(QStringLiteral("A-0001"), QStringLiteral("MASTER"), QStringLiteral("CATEGORY"))
                    .isNull());
        QVERIFY(
            serviceValue(QStringLiteral("A-0001"), QStringLiteral("MASTER"), QStringLiteral("LEN_OF_SVS_MTH"))
                .toDouble() > 0);
    }

    void aFailingEmployeeIsUndoneAlone_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<int>("batchSize");
        // A batch size of 1 gives one transaction per employee. A size of 7 puts several employees
        // in one transaction, each under a savepoint.
        QTest::newRow("sqlite, one transaction each") << false << 1;
        QTest::newRow("sqlite, savepoints in batches") << false << 7;
        QTest::newRow("postgres, one transaction each") << true << 1;
        QTest::newRow("postgres, savepoints in batches") << true << 7;
    }
    void aFailingEmployeeIsUndoneAlone()
    {
        QFETCH(bool, onServer);
        QFETCH(int, batchSize);
        connect(onServer);
        // Every insert or update of A-0010's service row now fails inside the database.
        refuseWritesFor(QStringLiteral("A-0010"));
        // Driving the preparer directly needs the service and employee tables opened first,
        // through the session's openEncrypted.
        m_session->openEncrypted(m_session->serviceRows());
        m_session->openEncrypted(m_session->employees());
        ServiceRowPreparer preparer(m_session->connection());
        preparer.setBatchSize(batchSize);
        // A login's progress window counts the employees walked, the failed one included, of all of them.
        QList<std::pair<qint64, qint64>> told;
        preparer.setProgress([&told](qint64 walked, qint64 total) { told.append({walked, total}); });
        // ADMIN has rows to update and NEWUSER has none, so both the update trigger and the insert
        // trigger are exercised.
        for (const QString& user : {QStringLiteral("ADMIN"), QStringLiteral("NEWUSER")}) {
            told.clear();
            const auto outcome = preparer.PrepareEmpServ(m_session->serviceRows(), m_session->employees(),
                                                         user, QStringLiteral("202612"), 15);
            // Only the refused employee fails. The other 39 are prepared for each user.
            QCOMPARE(outcome.prepared, 39);
            QCOMPARE(outcome.failed, 1);
            if (batchSize > 1) {
                // Progress is reported after each batch: 7, 14, 21, 28, 35 and finally 40, six
                // reports in all.
                QCOMPARE(told.size(), 6); // 40 employees, 7 to a batch
                QCOMPARE(told.first(), (std::pair<qint64, qint64>{7, 40}));
                QCOMPARE(told.last(), (std::pair<qint64, qint64>{40, 40}));
            }
        }
        // Neither the transactions nor the savepoints are left open after the failure.
        QVERIFY(!m_session->connection().inTransaction());
        // The refused employee's existing row is as it was; no row was added for the new user.
        QVERIFY(
            serviceValue(QStringLiteral("A-0010"), QStringLiteral("ADMIN"), QStringLiteral("AGE")).isNull());
        QCOMPARE(serviceValue(QStringLiteral("A-0010"), QStringLiteral("NEWUSER"), QStringLiteral("AGE"))
                     .toString(),
                 QStringLiteral("<no row>"));
        // 39 rows for NEWUSER: every employee but the refused one.
        QCOMPARE(serviceRowCount(QStringLiteral("NEWUSER")), 39);
        // A-0009 and A-0011 flank the refused number and A-0040 is the highest. Each must still
        // have its age written, so a failure undoes neither its neighbours nor the rest of its
        // batch.
        for (const char* neighbour : {"A-0009", "A-0011", "A-0040"})
            QVERIFY2(serviceValue(QLatin1String(neighbour), QStringLiteral("ADMIN"), QStringLiteral("AGE"))
                             .toDouble() > 0,
                     neighbour);
    }
};

// Runs with a QCoreApplication and no GUI; each row of each test runs against the engine its data
// names.
QTEST_GUILESS_MAIN(TestPrepareEmpServ)
#include "tst_PrepareEmpServ.moc"
