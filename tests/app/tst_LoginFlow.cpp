/*
 * Drives LoginFlow over a CompanySession connected to the demo company, with a fixed clock of 15
 * January 2027, to check each verdict of the login check, the attempt limit, what close hands
 * back, and how leaving the ID and period boxes behaves. init builds a fresh session for each
 * test, connected to DEMO with its payroll years open, and cleanup drops it. newFlow builds a flow
 * on that session and calls beginGetLogin and then show before any attempt. Tests that change user
 * rows undo the change themselves, by a delete or a rolled-back transaction, because the demo site
 * is shared by all tests.
 */
#include "app/CompanySession.h"
#include "app/LoginFlow.h"
#include "common/QuorvelError.h"
#include "data/Query.h"
#include "support/DemoSite.h"

#include <QTest>
#include <memory>

using namespace quorvel;
using quorvel::test::DemoSite;

namespace {
// The flow's clock. With this date, a fresh showing offers period 202701, as
// showingResetsTheDialog checks.
const QDate today(2027, 1, 15);
}

// The login's rules on a demo company: every outcome of the check in its order, the attempt limit and
// what a login hands over.
class TestLoginFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Recreated in init for each test, so open tables and row positions left by one test never
    // reach the next.
    std::unique_ptr<CompanySession> m_session;

    // The service ID defaults to OVERWARD. The second literal is the service password that the ID
    // must match exactly. The lambda is the flow's clock.
    std::unique_ptr<LoginFlow> newFlow(const QString& serviceId = QStringLiteral("OVERWARD"))
    {
        auto flow = std::make_unique<LoginFlow>(*m_session, serviceId, QStringLiteral("5286wqkd71"),
                                                [] { return today; });
        // beginGetLogin comes before show, the order of a real showing. show resets the attempt
        // count and reopens the tables the check reads.
        flow->beginGetLogin();
        flow->show();
        return flow;
    }

    void addRow(data::Table& table, const QList<std::pair<QString, QVariant>>& values)
    {
        // The table is opened through the session's openEncrypted before the row is appended, so
        // the new row goes through the same path as the rows the check reads.
        m_session->openEncrypted(table);
        table.append();
        for (const auto& [field, value] : values)
            table.setValue(field, value);
        // post writes the row to the database, so it stays until a test deletes it, even after the
        // session is reset.
        table.post();
    }

private Q_SLOTS:
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void init()
    {
        m_session = std::make_unique<CompanySession>(m_site->installation());
        m_session->connectCompany(QStringLiteral("DEMO"));
        m_session->openPayrollYears();
    }
    void cleanup() { m_session.reset(); }

    void check_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("message"); // empty: accepted
        // The route records which branch of the check decided: the service credentials, the user
        // table, or the master check.
        QTest::addColumn<int>("route");
        using R = LoginCheck::Route;
        // Both the service ID and the password match exactly, so the Service route accepts without
        // looking at the user table.
        QTest::newRow("service login") << "OVERWARD"
                                       << "5286wqkd71"
                                       << "202612"
                                       << "" << int(R::Service);
        // The password differs only in case, so the service branch is skipped. OVERWARD has no
        // user row, and the master check rejects it.
        QTest::newRow("service ID, other password") << "OVERWARD"
                                                    << "5286WQKD71"
                                                    << "202612"
                                                    << "Invalid PWD!" << int(R::Master);
        QTest::newRow("user") << "ADMIN"
                              << "admin123"
                              << "202612"
                              << "" << int(R::UserTable);
        QTest::newRow("user, wrong password") << "ADMIN"
                                              << "Admin123"
                                              << "202612"
                                              << "Invalid Password!" << int(R::UserTable);
        QTest::newRow("user without payslip rights")
            << "NORIGHT"
            << "noright1"
            << "202612"
            << "Payslip access rights is not found for this user." << int(R::UserTable);
        QTest::newRow("user denied access") << "DENIED"
                                            << "denied12"
                                            << "202612"
                                            << "You are not authorized to access." << int(R::UserTable);
        // The rights come after the password: a wrong password never reveals them.
        QTest::newRow("denied user, wrong password") << "DENIED"
                                                     << "x"
                                                     << "202612"
                                                     << "Invalid Password!" << int(R::UserTable);
        // User IDs match case-sensitively, so "admin" finds no user row and ends in the master
        // check.
        QTest::newRow("IDs are case-sensitive") << "admin"
                                                << "admin123"
                                                << "202612"
                                                << "Invalid PWD!" << int(R::Master);
        QTest::newRow("unknown ID, year defined") << "NOBODY"
                                                  << "x"
                                                  << "202612"
                                                  << "Invalid PWD!" << int(R::Master);
        // For an ID that reaches the master check, a period with no payroll year is reported
        // before the password is looked at.
        QTest::newRow("unknown ID, year not defined") << "NOBODY"
                                                      << "x"
                                                      << "203001"
                                                      << "Database year not yet defined" << int(R::Master);
        // The MASTER credentials succeed only where the period's year exists. 202601 is in the
        // demo's 2026 year.
        QTest::newRow("master") << "MASTER"
                                << "master26"
                                << "202601"
                                << "" << int(R::Master);
        QTest::newRow("master, wrong case") << "MASTER"
                                            << "MASTER26"
                                            << "202612"
                                            << "Invalid PWD!" << int(R::Master);
        // This password is correct, yet 2025 has no payroll year, so the year message wins.
        QTest::newRow("master, year not defined") << "MASTER"
                                                  << "master26"
                                                  << "202501"
                                                  << "Database year not yet defined" << int(R::Master);
    }
    void check()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, period);
        QFETCH(QString, message);
        QFETCH(int, route);
        auto flow = newFlow();
        const LoginCheck::Verdict verdict = flow->attempt(id, password, period);
        // The message and the acceptance must agree: an empty message means accepted.
        QCOMPARE(verdict.accepted, message.isEmpty());
        QCOMPARE(verdict.message, message);
        QCOMPARE(int(verdict.route), route);
        // Acceptance asks the dialog to close. A rejection keeps it open and sets the customize
        // flag to "T".
        QCOMPARE(flow->closeRequested(), message.isEmpty());
        QCOMPARE(flow->customizeFlag(), message.isEmpty() ? QString() : QStringLiteral("T"));
    }

    void emptyServiceIdDisablesTheServiceLogin()
    {
        // With an empty service ID there is no service branch, so the service credentials fall to
        // the master check and fail there.
        auto flow = newFlow(QString());
        QCOMPARE(
            flow->attempt(QStringLiteral("OVERWARD"), QStringLiteral("5286wqkd71"), QStringLiteral("202612"))
                .message,
            QStringLiteral("Invalid PWD!"));
    }

    void masterInTheUserTableIsCheckedThere()
    {
        // A MASTER row in the user table takes precedence over the master check.
        addRow(m_session->users(), {{QStringLiteral("ID"), QStringLiteral("MASTER")},
                                    {QStringLiteral("PASSWORD"), QStringLiteral("rowpass")}});
        auto flow = newFlow();
        // The master password is now checked against the row's password, so it fails.
        QCOMPARE(flow->attempt(QStringLiteral("MASTER"), QStringLiteral("master26"), QStringLiteral("202612"))
                     .message,
                 QStringLiteral("Invalid Password!"));
        // The row's password is accepted, but the row has no payslip rights, so the rights message
        // follows.
        QCOMPARE(flow->attempt(QStringLiteral("MASTER"), QStringLiteral("rowpass"), QStringLiteral("202612"))
                     .message,
                 QStringLiteral("Payslip access rights is not found for this user."));
        // The row is deleted again, because posted rows stay in the shared site after this test's
        // session is gone.
        data::Query remove(m_session->connection());
        remove.setSql({QStringLiteral("delete from \"PASS.ADT\" where ID='MASTER'")});
        remove.execSql();
    }

    void serviceLoginNeedsNoUserRows()
    {
        data::Query remove(m_session->connection());
        remove.setSql({QStringLiteral("delete from \"PASS.ADT\"")});
        // The transaction starts after the delete is set up but before it runs, so the delete
        // happens inside it and is undone when keep is destroyed.
        data::Transaction keep(m_session->connection()); // rolled back at the end of the test
        remove.execSql();
        auto flow = newFlow();
        // The service branch is decided before the user table is read, so it succeeds even with
        // the user table empty.
        QVERIFY(
            flow->attempt(QStringLiteral("OVERWARD"), QStringLiteral("5286wqkd71"), QStringLiteral("202612"))
                .accepted);
        const auto result = flow->close(QStringLiteral("OVERWARD"), QStringLiteral("202612"),
                                        QStringLiteral("E"), QStringLiteral("Demo"));
        QVERIFY(result);
        // With no user row behind the login, no hide-wage flag is handed over and queryid is
        // present but empty, meaning no restriction.
        QCOMPARE(result->isHideWage, QString());
        QCOMPARE(result->queryid, std::optional<QString>(QString()));
    }

    void theFourthAttemptIsTheLast()
    {
        auto flow = newFlow();
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(
                flow->attempt(QStringLiteral("ADMIN"), QStringLiteral("x"), QStringLiteral("202612")).message,
                QStringLiteral("Invalid Password!"));
            // After each of the first three failures the dialog stays open for another try.
            QVERIFY2(!flow->closeRequested(), qPrintable(QStringLiteral("closed after attempt %1").arg(i)));
        }
        // The fourth failure still shows its message, then the dialog ends without a login.
        QCOMPARE(
            flow->attempt(QStringLiteral("ADMIN"), QStringLiteral("x"), QStringLiteral("202612")).message,
            QStringLiteral("Invalid Password!"));
        // The fourth failure counts as the last attempt: the dialog asks to close.
        QVERIFY(flow->closeRequested());
        // Closing after the last failed attempt hands back nothing.
        QVERIFY(!flow->close(QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E"), {}));
        // canLogin stays false, so nothing goes on as if a login had happened.
        QVERIFY(!flow->canLogin());

        // A new showing starts counting again.
        flow->beginGetLogin();
        flow->show();
        // A new showing resets the attempt count to 1, so the limit applies per showing, not per
        // flow.
        QCOMPARE(flow->loginTime(), 1);
        QVERIFY(!flow->closeRequested());
    }

    void theFourthAttemptCanStillSucceed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::newRow("user") << "ADMIN"
                              << "admin123";
        QTest::newRow("service login") << "OVERWARD"
                                       << "5286wqkd71";
    }
    void theFourthAttemptCanStillSucceed()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        auto flow = newFlow();
        // Three failures use up all but the last attempt. The success that follows must still be
        // taken.
        for (int i = 0; i < 3; ++i)
            flow->attempt(QStringLiteral("ADMIN"), QStringLiteral("x"), QStringLiteral("202612"));
        QVERIFY(flow->attempt(id, password, QStringLiteral("202612")).accepted);
        // After a successful fourth attempt, close hands back a result and canLogin becomes true.
        QVERIFY(flow->close(id, QStringLiteral("202612"), QStringLiteral("E"), QStringLiteral("Demo")));
        QVERIFY(flow->canLogin());
    }

    void logoutEndsWithoutALogin()
    {
        auto flow = newFlow();
        // Logout asks the dialog to close, the same as the limit does, and also leaves no login
        // behind.
        flow->logout();
        QVERIFY(flow->closeRequested());
        QVERIFY(!flow->close(QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E"), {}));
        QVERIFY(!flow->canLogin());
    }

    void closingWithoutAnAttemptIsNoLogin()
    {
        auto flow = newFlow();
        // Without an accepted attempt there is nothing to hand over, whatever is passed to close.
        QVERIFY(!flow->close(QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E"), {}));
    }

    void handOver_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hideWage");
        // Whether queryid holds a value at all. Master hands over none, so the caller keeps its
        // own.
        QTest::addColumn<bool>("hasQueryId");
        QTest::addColumn<QString>("queryid");
        QTest::newRow("clerk's own row") << "CLERK"
                                         << "clerk123"
                                         << "T" << true << "T";
        QTest::newRow("admin's own row") << "ADMIN"
                                         << "admin123"
                                         << "F" << true << "F";
        // No user row: no restriction, whatever row the user table stands on.
        QTest::newRow("service login") << "OVERWARD"
                                       << "5286wqkd71"
                                       << "" << true << "";
        QTest::newRow("master leaves queryid as it was") << "MASTER"
                                                         << "master26"
                                                         << "" << false << "";
    }
    void handOver()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, hideWage);
        QFETCH(bool, hasQueryId);
        QFETCH(QString, queryid);
        auto flow = newFlow();
        // Leaving the ID box on the clerk first puts the user table on a restricted row.
        QVERIFY(flow->leaveUserId(QStringLiteral("CLERK")));
        QVERIFY(flow->attempt(id, password, QStringLiteral("202605")).accepted);
        const auto result = flow->close(id, QStringLiteral("202605"), QStringLiteral("M"),
                                        QStringLiteral("Demo Trading Sdn Bhd"));
        QVERIFY(result);
        QCOMPARE(result->userid, id);
        QCOMPARE(result->period, QStringLiteral("202605"));
        QCOMPARE(result->cycle, QStringLiteral("M"));
        // The caption wraps the company name passed to close as "Quorvel [<name>]".
        QCOMPARE(result->caption, QStringLiteral("Quorvel [Demo Trading Sdn Bhd]"));
        // The status joins the period and the cycle directly: 202605 and M give "Period: 202605M".
        QCOMPARE(result->periodStatus, QStringLiteral("Period: 202605M"));
        // A user login takes its own row's flags, for example "T" for CLERK and "F" for ADMIN,
        // even though the table was left on CLERK's row.
        QCOMPARE(result->isHideWage, hideWage);
        QCOMPARE(result->queryid.has_value(), hasQueryId);
        if (hasQueryId)
            QCOMPARE(*result->queryid, queryid);
    }

    void showingResetsTheDialog()
    {
        auto flow = newFlow();
        // Leaving on NORIGHT and then failing an attempt leaves state that the next showing must
        // clear.
        QVERIFY(flow->leaveUserId(QStringLiteral("NORIGHT")));
        flow->attempt(QStringLiteral("ADMIN"), QStringLiteral("x"), QStringLiteral("202612"));
        flow->beginGetLogin();
        const LoginFlow::Shown shown = flow->show();
        // The period comes from the clock, not from the last typed or stored value. The cycle goes
        // back to E and the password is blanked.
        QCOMPARE(shown.period, QStringLiteral("202701"));
        QCOMPARE(shown.cycle, QStringLiteral("E"));
        QCOMPARE(shown.password, QString());
        QCOMPARE(flow->loginTime(), 1);
        // After the reset the customize flag is "T", as after a rejection.
        QCOMPARE(flow->customizeFlag(), QStringLiteral("T"));
        // The user table is reopened: back on its first row in ID order.
        QCOMPARE(m_session->users().asString(QStringLiteral("ID")), QStringLiteral("ADMIN"));
        // A showing also opens the service rows, employees and login pay groups.
        QVERIFY(m_session->serviceRows().isOpen());
        QVERIFY(m_session->employees().isOpen());
        QVERIFY(m_session->loginPayGroups().isOpen());
    }

    void leavingTheIdBox_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("cycle");
        // A found ID fills in the period and cycle stored on its row. DENIED has 202612 and M.
        QTest::newRow("stored period and cycle") << "DENIED" << true << "202612"
                                                 << "M";
        // When the stored period is blank, the cycle falls back to E.
        QTest::newRow("blank period gives cycle E") << "NORIGHT" << true << ""
                                                    << "E";
        // An unknown ID gives no choice, so the boxes keep what they had.
        QTest::newRow("unknown ID changes nothing") << "NOBODY" << false << ""
                                                    << "";
    }
    void leavingTheIdBox()
    {
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(QString, period);
        QFETCH(QString, cycle);
        auto flow = newFlow();
        const auto choice = flow->leaveUserId(id);
        QCOMPARE(choice.has_value(), found);
        if (found) {
            QCOMPARE(choice->period, period);
            QCOMPARE(choice->cycle, cycle);
        }
    }

    void leavingThePeriodBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "202611"
                               << "202611"
                               << "";
        // Month 13 is out of range, so the box goes back to the period that was last accepted,
        // with a message.
        QTest::newRow("month 13 restores") << "202613"
                                           << "202612"
                                           << "Invalid Period !";
        QTest::newRow("month 00 restores") << "202600"
                                           << "202612"
                                           << "Invalid Period !";
        // With no month digits, the typed text is kept as it is and only the message is given.
        QTest::newRow("no month keeps the text") << "2026  "
                                                 << "2026  "
                                                 << "Invalid Period !";
    }
    void leavingThePeriodBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        auto flow = newFlow();
        // Sets 202612 as the value an invalid period restores.
        flow->enterPeriod(QStringLiteral("202612"));
        const LoginFlow::PeriodLeft left = flow->leavePeriod(typed);
        QCOMPARE(left.text, kept);
        QCOMPARE(left.message, message);
    }

    void aMissingUserTableIsTheDatabaseError()
    {
        auto flow = newFlow();
        m_session->users().close();
        // The user table is pointed at a name that does not exist, so the attempt's lookup fails
        // with a database error.
        m_session->users().setTableName(QStringLiteral("NOPASS.ADT"));
        QVERIFY_THROWS_EXCEPTION(
            QuorvelError,
            flow->attempt(QStringLiteral("ADMIN"), QStringLiteral("admin123"), QStringLiteral("202612")));
        // An error in the check is not a failed attempt, so it does not ask the dialog to close.
        QVERIFY(!flow->closeRequested());
        // The name is put back on this session's table after the check.
        m_session->users().setTableName(QStringLiteral("PASS.ADT"));
    }
};

// Runs with a QCoreApplication and no GUI; the dialog is driven only through the flow's methods.
QTEST_GUILESS_MAIN(TestLoginFlow)
#include "tst_LoginFlow.moc"
