#pragma once

#include <QString>

namespace quorvel::test {

// Where the throwaway PostgreSQL cluster of the "postgres" test fixture listens.
struct PostgresServer {
    QString host;
    QString port;
    QString adminUser;
    QString adminPassword;
};

// Reads the fixture's connection file; throws QuorvelError when the fixture did not start.
PostgresServer testPostgresServer();

} // namespace quorvel::test
