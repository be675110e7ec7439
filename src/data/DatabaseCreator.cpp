#include "data/DatabaseCreator.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PostgresEngine.h"
#include "data/SqliteEngine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace quorvel::data {

namespace {

QString quotedLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

void requirePlainName(const QString& name, const char* what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid %1 name: %2 (letters, digits and underscore only)")
                          .arg(QLatin1String(what), name));
}

// Creates the login role, or sets its password when it exists. Roles are shared by the whole server, and
// two installers setting up the same role at once would collide in the catalog: both see it missing and
// one CREATE fails with "already exists", or two ALTERs of the same row fail with "tuple concurrently
// updated". So every installer takes the same transaction-level advisory lock first; it is held until the
// change is committed and visible, and the next installer then finds the role and only alters it. The lock
// lives in the database "postgres", which every installer logs in to for this step.
void setUpLoginRole(DatabaseEngine& admin, const QString& roleName, const QString& rolePassword)
{
    constexpr qint64 roleSetUpLock = 0x51756f7276656c; // "Quorvel"
    admin.begin();
    try {
        admin.execute(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(roleSetUpLock));
        // Login names are case-sensitive, so the role keeps the exact spelling of the configured name.
        const bool exists =
            admin.select(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {roleName})->next();
        const QString role = QLatin1Char('"') + roleName + QLatin1Char('"');
        admin.execute(QStringLiteral("%1 ROLE %2 LOGIN PASSWORD %3")
                          .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), role,
                               quotedLiteral(rolePassword)));
        admin.commit();
    } catch (...) {
        try {
            admin.rollback();
        } catch (...) {
            // The original failure is the one to report; the session ends with the admin engine anyway.
        }
        throw;
    }
}

} // namespace

std::unique_ptr<DatabaseEngine> DatabaseCreator::createFile(const QString& folder, const QString& key)
{
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("Cannot create the folder %1").arg(folder));
    const QString file = QDir(folder).filePath(QLatin1String(Connection::databaseFileName));
    if (QFile::exists(file))
        throw DbError(QStringLiteral("%1 already exists").arg(file));
    return std::make_unique<SqliteEngine>(file, key, SqliteEngine::OpenMode::CreateIfMissing);
}

std::unique_ptr<DatabaseEngine>
DatabaseCreator::createServerDatabase(const Server& server, const QString& dbname, const QString& roleName,
                                      const QString& rolePassword, const QString& dictionaryFile)
{
    requirePlainName(dbname, "database");
    requirePlainName(roleName, "role");
    {
        PostgresEngine adminEngine(PostgresLogin{server.host,
                                                 server.port,
                                                 QStringLiteral("postgres"),
                                                 {},
                                                 server.adminUser,
                                                 server.adminPassword});
        DatabaseEngine& admin = adminEngine;
        setUpLoginRole(admin, roleName, rolePassword);
        const QString role = QLatin1Char('"') + roleName + QLatin1Char('"');
        admin.execute(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(admin.quoteIdentifier(dbname), role));
    }

    QDir().mkpath(QFileInfo(dictionaryFile).absolutePath());
    QFile file(dictionaryFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(dictionaryFile, file.errorString()));
    file.write(QStringLiteral("[database]\r\nhost=%1\r\nport=%2\r\ndbname=%3\r\n")
                   .arg(server.host, server.port, dbname.toLower())
                   .toUtf8());
    file.close();

    return std::make_unique<PostgresEngine>(
        PostgresLogin{server.host, server.port, dbname.toLower(), {}, roleName, rolePassword});
}

void DatabaseCreator::createTables(DatabaseEngine& engine, const QList<PayrollSchema::TableLayout>& tables)
{
    engine.begin();
    try {
        for (const auto& table : tables)
            PayrollSchema::create(engine, table);
        engine.commit();
    } catch (...) {
        engine.rollback();
        throw;
    }
}

} // namespace quorvel::data
