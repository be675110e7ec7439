// QUORVEL_NEEDS_POSTGRES

#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "dispatch/run/DispatchRunLock.h"
#include "support/DemoSite.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;

namespace {

std::unique_ptr<data::Connection> connectTo(const DemoSite& site)
{
    auto company = std::make_unique<data::Connection>();
    site.connectCompany(*company);
    return company;
}

QString refusal(data::Connection& company, const QString& userId)
{
    try {
        const DispatchRunLock lock(company, QStringLiteral("DEMO"), userId);
    } catch (const QuorvelError& error) {
        return error.text();
    }
    return {};
}

} // namespace

// One dispatch run at a time per company and user, on both kinds of company data.
class TestDispatchRunLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneRunPerCompanyAndUser_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("folder") << false;
        QTest::newRow("dictionary") << true;
    }
    void oneRunPerCompanyAndUser()
    {
        QFETCH(bool, onServer);
        const DemoSite site(onServer);
        const auto first = connectTo(site);
        const auto second = connectTo(site);

        {
            const DispatchRunLock held(*first, QStringLiteral("DEMO"), QStringLiteral("ADMIN"));
            const QString text = refusal(*second, QStringLiteral("ADMIN"));
            QVERIFY2(text.startsWith(QStringLiteral("Another dispatch run for user ADMIN of company DEMO is "
                                                    "in progress (user ADMIN, process ")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("process %1 on ").arg(QCoreApplication::applicationPid())),
                     qPrintable(text));
            // The same session cannot take it twice either: two runs in one program are two runs.
            QVERIFY(!refusal(*first, QStringLiteral("ADMIN")).isEmpty());
            // Other users of the company, and odd user IDs, have locks of their own.
            QCOMPARE(refusal(*second, QStringLiteral("CLERK")), QString());
            QCOMPARE(refusal(*second, QStringLiteral("../x y")), QString());
        }
        QCOMPARE(refusal(*second, QStringLiteral("ADMIN")), QString());

        // A run whose session ends without a word (a killed process) leaves no stale lock on the server.
        // (A killed process's file lock is shown with the command line in its own tests.)
        if (onServer) {
            const auto crashed = connectTo(site);
            const DispatchRunLock lock(*crashed, QStringLiteral("DEMO"), QStringLiteral("ADMIN"));
            crashed->disconnect();
            // The server drops the lock when the session's backend has gone, a moment after the client.
            QTRY_COMPARE_WITH_TIMEOUT(refusal(*second, QStringLiteral("ADMIN")), QString(), 10000);
        }
    }
};

QTEST_MAIN(TestDispatchRunLock)
#include "tst_DispatchRunLock.moc"
