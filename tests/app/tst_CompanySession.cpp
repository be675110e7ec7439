/*
 * Checks, on a demo site, how the [PATH] keys of a start-up file decide where a company's data
 * lives, that choosing another company closes the tables of the previous one, and how the company
 * catalog walks its master list. writeIni writes the file that Installation::locate reads. Each
 * test builds its own CompanySession or CompanyCatalog. The DemoSite made in initTestCase is
 * shared by every test except the one that deletes master rows, which builds its own.
 */
#include "app/CompanyCatalog.h"
#include "app/CompanySession.h"
#include "common/QuorvelError.h"
#include "support/DemoSite.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;

namespace {
// A start-up file beside the demo's data, with the [PATH] keys given.
QString writeIni(const QString& folder, const QString& pathSection)
{
    // Every row of companyPaths writes the same other.ini inside the site folder. Truncate makes
    // each row start from an empty file, so keys from an earlier row never linger.
    const QString path = QDir(folder).filePath(QStringLiteral("other.ini"));
    QFile file(path);
    // No row can run without the file, so a write failure stops the whole run through qFatal
    // rather than failing one row.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The file holds a [PATH] header and the row's single key, with CR LF line ends. For example,
    // "DIR=<site>/" becomes "[PATH]\r\nDIR=<site>/\r\n".
    file.write(QStringLiteral("[PATH]\r\n%1\r\n").arg(pathSection).toUtf8());
    return path;
}
} // namespace

// Where a chosen company's data is found, and the master list the company window shows.
class TestCompanySession : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // The expected paths in companyPaths are relative to this folder, and the ini file is written
    // into it.
    QString siteFolder() const { return QDir(m_site->folder()).filePath(QStringLiteral("site")); }

private Q_SLOTS:
    // Made once and shared, so tests that only read its data do not each build a site.
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void companyPaths_data()
    {
        QTest::addColumn<QString>("pathSection");
        QTest::addColumn<QString>("expected"); // relative to the site's folder
        QTest::addColumn<bool>("connects");
        // DIR is joined as written: without a trailing separator "PAY" runs into "COMPANY".
        QTest::newRow("DIR without separator") << "DIR=%1/PAY"
                                               << "PAYCOMPANY/DEMO" << false;
        // With the trailing slash, COMPANY follows cleanly, which is where the demo keeps its
        // company data, so connecting succeeds.
        QTest::newRow("DIR with separator") << "DIR=%1/"
                                            << "COMPANY/DEMO" << true;
        // An empty DIR falls back to the ini file's own folder, which writeIni puts in
        // siteFolder(), so the expected path is the same as with "%1/".
        QTest::newRow("empty DIR: the ini file's folder") << "DIR="
                                                          << "COMPANY/DEMO" << true;
        // Only "YES" exactly selects dictionary mode.
        QTest::newRow("lower-case yes is directory mode") << "DICTIONARY=yes"
                                                          << "COMPANY/DEMO" << true;
        // Dictionary mode points at DEMO.ADD inside the company folder. The demo has no such file
        // there, so connecting must fail with that path in the error.
        QTest::newRow("YES is dictionary mode") << "DICTIONARY=YES"
                                                << "COMPANY/DEMO/DEMO.ADD" << false;
    }
    void companyPaths()
    {
        QFETCH(QString, pathSection);
        QFETCH(QString, expected);
        QFETCH(bool, connects);
        // "%1" is replaced by the absolute site folder before writing, so "DIR=%1/PAY" is written
        // as "DIR=<site>/PAY".
        const QString ini =
            writeIni(siteFolder(), QString(pathSection).replace(QStringLiteral("%1"), siteFolder()));
        // The session's installation comes from the file just written, so the row's keys alone
        // decide companyPath.
        CompanySession session(Installation::locate(QString(), ini));
        // This is a plain join: "PAYCOMPANY/DEMO" gives <site>/PAYCOMPANY/DEMO, showing DIR was
        // concatenated with no separator added.
        const QString path = siteFolder() + QLatin1Char('/') + expected;
        // This is checked before any connection, so the rows that cannot connect still prove the
        // computed path.
        QCOMPARE(session.installation().companyPath(QStringLiteral("DEMO")), path);
        if (connects) {
            session.connectCompany(QStringLiteral("DEMO"));
            QCOMPARE(session.connection().path(), path);
            QVERIFY(!session.connection().isDictionary());
            session.openPayrollYears();
            // The payroll years are opened only after connecting. The demo company defines year
            // 2026.
            QVERIFY(session.payrollYears().findKey({2026}));
        } else {
            try {
                session.connectCompany(QStringLiteral("DEMO"));
                QFAIL("connected to a company that is not there");
            } catch (const QuorvelError& e) {
                // The error text shows the path with native separators, so the expected path is
                // converted the same way before the search. The text is printed if the search
                // fails.
                QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
            }
            // A failed connect leaves the session with no connection rather than a half-open one.
            QVERIFY(!session.connection().isConnected());
        }
    }

    void choosingAnotherCompanyClosesTheHandles()
    {
        CompanySession session(m_site->installation());
        session.connectCompany(QStringLiteral("DEMO"));
        session.openPayrollYears();
        // The employee table is read through openEncrypted. On DEMO its first row is A-0001.
        session.openEncrypted(session.employees());
        QCOMPARE(session.employees().asString(QStringLiteral("EMP_NO")), QStringLiteral("A-0001"));
        // Switching company must close every handle opened on DEMO, or the next reads would still
        // come from DEMO's tables.
        session.connectCompany(QStringLiteral("NOPDF"));
        QVERIFY(!session.employees().isOpen());
        QVERIFY(!session.payrollYears().isOpen());
        // Reopening after the switch reads NOPDF's employees, whose first row is B-0001.
        session.openEncrypted(session.employees());
        QCOMPARE(session.employees().asString(QStringLiteral("EMP_NO")), QStringLiteral("B-0001"));
        // The first LEAVESET row in PERIOD order counts: 202601 has 15, 202612 has 20.
        QCOMPARE(session.cutOffDay(), 15);
    }

    void catalogAddsUpTheStaffWithDisplayUpdatesSuspended()
    {
        CompanyCatalog catalog;
        catalog.open(m_site->installation().basePath());
        int refreshes = 0;
        bool suspendedWhileWalking = true;
        // Counts how many times display updates resume after the walk.
        catalog.table().displayUpdates().setResumeHandler([&] { ++refreshes; });
        // The filter runs for each row the walk visits and records whether updates were suspended
        // at that moment. Returning true keeps every row in the total.
        catalog.table().setRowFilter([&](const data::Record&) {
            suspendedWhileWalking = suspendedWhileWalking && catalog.table().displayUpdates().isSuspended();
            return true;
        });
        // Filtering has to be on, or the filter above is never called and the suspension check
        // proves nothing.
        catalog.table().setFiltered(true);
        // 52 is the sum of the staff of every company in the demo's master list.
        QCOMPARE(catalog.addUpStaff(), 52);
        QVERIFY(suspendedWhileWalking);
        // A single resume shows the walk suspended once around the whole walk, not once per row.
        QCOMPARE(refreshes, 1);
        // The walk leaves the last company in code order selected.
        QCOMPARE(catalog.current()->code, QStringLiteral("NOPDF"));
        QVERIFY2(catalog.serverLabel().startsWith(QStringLiteral("Local Server  SQLite ")),
                 qPrintable(catalog.serverLabel()));
    }

    void anEmptyCompanyTableTotalsZero()
    {
        // A site of its own, because this test deletes every row of the master list.
        DemoSite site;
        CompanyCatalog catalog;
        catalog.open(site.installation().basePath());
        catalog.connection().engine().execute(QStringLiteral("DELETE FROM \"MCOMPANY\""));
        // Closing and reopening makes the table read the emptied MCOMPANY instead of the rows it
        // already held.
        catalog.table().close();
        catalog.table().open();
        QCOMPARE(catalog.addUpStaff(), 0);
        // With no rows, the walk leaves no company selected and the company list stays empty.
        QVERIFY(!catalog.current());
        QVERIFY(catalog.companies().isEmpty());
    }

    void aMissingMasterListIsTheDatabaseError()
    {
        CompanyCatalog catalog;
        QVERIFY_THROWS_EXCEPTION(QuorvelError,
                                 catalog.open(QDir(m_site->folder()).filePath(QStringLiteral("none/"))));
        // A failed open leaves the catalog closed, not half-open.
        QVERIFY(!catalog.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestCompanySession)
#include "tst_CompanySession.moc"
