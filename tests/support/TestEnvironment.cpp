/*
 * Reads the PostgreSQL test fixture's connection details from the conninfo file in the folder
 * named by QUORVEL_TEST_PG_DIR. The file holds four whitespace-separated words: host, port, admin
 * user and admin password.
 */
#include "TestEnvironment.h"

#include "common/QuorvelError.h"

#include <QFile>
#include <QTextStream>

namespace quorvel::test {

PostgresServer testPostgresServer()
{
    const QString dir = qEnvironmentVariable("QUORVEL_TEST_PG_DIR");
    QFile file(dir + QStringLiteral("/conninfo"));
    // An unset variable throws even if a /conninfo file happens to exist.
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw QuorvelError(
            QStringLiteral("The PostgreSQL test fixture is not running (no %1)").arg(file.fileName()));
    QTextStream in(&file);
    PostgresServer server;
    in >> server.host >> server.port >> server.adminUser >> server.adminPassword;
    return server;
}

} // namespace quorvel::test
