#pragma once

#include "data/DatabaseEngine.h"
#include "data/PayrollSchema.h"

#include <memory>

namespace quorvel::data {

// Creates new, empty payroll databases with the payroll layout. For installers of demo and test
// installations only: a real installation's tables belong to the payroll system.
class DatabaseCreator {
public:
    // A database file in a folder (created when missing), encrypted when a key is given.
    static std::unique_ptr<DatabaseEngine> createFile(const QString& folder, const QString& key);

    struct Server {
        QString host;
        QString port;
        QString adminUser;
        QString adminPassword; // empty: libpq's own sources (PGPASSWORD, ~/.pgpass)
    };
    // A PostgreSQL database owned by a login role (created when missing, its password set), and a
    // dictionary file naming it. Returns an engine logged in as the role.
    static std::unique_ptr<DatabaseEngine> createServerDatabase(const Server& server, const QString& dbname,
                                                                const QString& roleName,
                                                                const QString& rolePassword,
                                                                const QString& dictionaryFile);

    static void createTables(DatabaseEngine& engine, const QList<PayrollSchema::TableLayout>& tables);
};

} // namespace quorvel::data
