// QUORVEL_NEEDS_POSTGRES
#include "app/Installation.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "dispatch/reports/SendListing.h"
#include "dispatch/reports/SendListingHeading.h"
#include "dispatch/reports/SendListingQuery.h"
#include "support/DemoSite.h"

#include <QTest>
#include <optional>

using namespace quorvel;
using namespace quorvel::dispatch;

// The listing statement as the payroll dialect writes it, run on a dictionary company.
class TestSendListingPostgres : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds the demo site with the true flag and requires the connected company to be a
    // dictionary company, the case this file covers.
    void initTestCase()
    {
        m_site.emplace(true);
        m_site->connectCompany(m_company);
        QVERIFY(m_company.isDictionary());
    }

    // Uses the same marks as the main listing test, but reads the rows through
    // SendListing::prepare, so the ordering, the blank email and the heading are all checked on
    // this connection.
    void listsTheUsersSentEmployeesInOrder()
    {
        execute(QStringLiteral("update employee set COMPANY_CODE='AAA' where EMP_NO='A-0030'"));
        for (const char* empNo : {"A-0012", "A-0003", "A-0030", "A-0007"}) {
            mark(QStringLiteral("ADMIN"), QLatin1String(empNo));
        }
        mark(QStringLiteral("CLERK"), QStringLiteral("A-0001"));

        data::Query report(m_company);
        SendListing listing(report);
        listing.setHeadingText(SendListingHeading::payslipRun());
        const SendListingContent content = listing.prepare(
            {QStringLiteral("Demo Trading Sdn Bhd"), QStringLiteral("ADMIN"), QStringLiteral("202612")},
            QDateTime(QDate(2026, 12, 28), QTime(9, 30, 1)), QLocale::c());

        QStringList order;
        for (const SendListingRow& row : content.rows) {
            order << row.empNo + QLatin1Char('/') + row.companyCode;
        }
        QCOMPARE(order, (QStringList{"A-0030/AAA", "A-0003/DEMO", "A-0007/DEMO", "A-0012/DEMO"}));
        QCOMPARE(content.rows.at(1).email, QString());
        QVERIFY(!content.rows.at(2).empName.isEmpty());
        // Two blanks come before the month, and the month is formatted in the C locale.
        QCOMPARE(content.heading,
                 QStringLiteral("Quorvel for the month  Dec 2026 successful send out employee listing"));

        // Reading again on the same query for another user returns only that user's single row.
        QCOMPARE(SendListingQuery::read(report, QStringLiteral("CLERK")).size(), 1);
        // There is no per-test reset in this file. Clearing ADMIN's marks must empty the next
        // read, which shows that read runs the statement again.
        execute(QStringLiteral("update empserv set EMPSTATUS=NULL WHERE USERID='ADMIN'"));
        QCOMPARE(SendListingQuery::read(report, QStringLiteral("ADMIN")).size(), 0);
    }

private:
    void execute(const QString& statement)
    {
        data::Query query(m_company);
        query.setSql({statement});
        query.execSql();
    }

    // Records a failure unless exactly one row was updated.
    void mark(const QString& userId, const QString& empNo)
    {
        data::Query query(m_company);
        query.setSql(
            {QStringLiteral("update empserv set EMPSTATUS='I' WHERE USERID=:USERID AND EMP_NO=:EMP_NO")});
        query.setParam(QStringLiteral("USERID"), userId);
        query.setParam(QStringLiteral("EMP_NO"), empNo);
        QCOMPARE(query.execSql(), 1);
    }

    std::optional<test::DemoSite> m_site;
    data::Connection m_company;
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSendListingPostgres)
#include "tst_SendListingPostgres.moc"
