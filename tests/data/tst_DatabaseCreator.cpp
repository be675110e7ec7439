// QUORVEL_NEEDS_POSTGRES
#include "data/DatabaseCreator.h"
#include "data/DbError.h"
#include "data/PostgresEngine.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>
#include <vector>

using quorvel::data::DatabaseCreator;
using quorvel::data::DatabaseEngine;
using quorvel::data::PostgresEngine;
using quorvel::data::PostgresLogin;

namespace {

// Turns the shared test environment's Postgres server into the creator's Server, with host, port
// and the admin login in that order. Every installer thread gets this same admin account.
DatabaseCreator::Server testServer()
{
    const quorvel::test::PostgresServer server = quorvel::test::testPostgresServer();
    return {server.host, server.port, server.adminUser, server.adminPassword};
}

} // namespace

class TestDatabaseCreator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const DatabaseCreator::Server server = testServer();
        // Admin connection to the postgres maintenance database. It is used only on the test
        // thread: for the final ownership count and for cleanupTestCase, which drops what the test
        // created.
        m_admin = std::make_unique<PostgresEngine>(PostgresLogin{server.host,
                                                                 server.port,
                                                                 QStringLiteral("postgres"),
                                                                 {},
                                                                 server.adminUser,
                                                                 server.adminPassword});
        // The process id plus a random number keep database names apart across parallel runs.
        // Every database made here starts with this prefix, and the final LIKE count relies on
        // that.
        m_prefix = QStringLiteral("qv_creator_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate());
        // Mixed case: the role keeps the configured spelling.
        m_role = QStringLiteral("Qv_Role_%1").arg(QRandomGenerator::global()->generate());
    }

    void cleanupTestCase()
    {
        // If initTestCase threw before m_admin was set, there is nothing to drop.
        if (!m_admin)
            return;
        for (const QString& dbname : std::as_const(m_databases))
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_admin->quoteIdentifier(dbname) +
                             QStringLiteral(" WITH (FORCE)"));
        // The role goes after its databases, because Postgres refuses to drop a role that still
        // owns one. The name is quoted by hand so its mixed case is kept.
        m_admin->execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(m_role));
    }

    // Installers run side by side (test runs in parallel, two demo installs at once) and all set up the
    // same dictionary login; the first round creates the role, the later ones alter it.
    void installersSettingUpOneRoleAtOnceAllSucceed()
    {
        constexpr int installers = 6;
        constexpr int rounds = 4;
        const DatabaseCreator::Server server = testServer();
        // The apostrophe in the password makes any unescaped quoting of it fail the round.
        const QString password = QStringLiteral("pw'%1").arg(QRandomGenerator::global()->generate());
        QTemporaryDir dictionaries;
        QVERIFY(dictionaries.isValid());
        for (int round = 0; round < rounds; ++round) {
            // A fresh latch per round holds all six threads at arrive_and_wait until the last one
            // arrives, so their create calls start as close together as possible.
            std::latch start(installers);
            QMutex lock;
            QStringList failures;
            std::vector<std::thread> threads;
            for (int i = 0; i < installers; ++i) {
                // Names such as prefix_2_5 (round 2, installer 5) are recorded before the thread
                // starts, so cleanup drops them even when creation fails.
                const QString dbname = QStringLiteral("%1_%2_%3").arg(m_prefix).arg(round).arg(i);
                m_databases << dbname;
                // dbname is captured by value because the loop changes it. Capturing the rest by
                // reference holds up because every thread is joined before the round's locals go.
                threads.emplace_back([&, dbname] {
                    start.arrive_and_wait();
                    try {
                        const std::unique_ptr<DatabaseEngine> asRole = DatabaseCreator::createServerDatabase(
                            server, dbname, m_role, password, dictionaries.filePath(dbname + ".ADD"));
                        // A trivial query shows that the returned engine really works, logged in
                        // as the role.
                        asRole->select(QStringLiteral("SELECT 1"))->next();
                    } catch (const std::exception& e) {
                        // No QVERIFY runs inside the threads. Failures are collected under the
                        // mutex and reported on the test thread after the join.
                        const QMutexLocker locked(&lock);
                        failures << dbname + QStringLiteral(": ") + QString::fromUtf8(e.what());
                    }
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        }
        auto owners = m_admin->select(
            QStringLiteral("SELECT count(*) FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba "
                           "WHERE r.rolname = $1 AND d.datname LIKE $2"),
            {m_role, m_prefix + QStringLiteral("%")});
        QVERIFY(owners->next());
        // 6 installers × 4 rounds = 24 databases, and each must be owned by the one role,
        // whichever round created or altered it.
        QCOMPARE(owners->value(0).toInt(), installers * rounds);
    }

private:
    std::unique_ptr<PostgresEngine> m_admin;
    QString m_prefix;
    QString m_role;
    QStringList m_databases;
};

QTEST_GUILESS_MAIN(TestDatabaseCreator)
#include "tst_DatabaseCreator.moc"
