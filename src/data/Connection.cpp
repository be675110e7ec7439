/*
 * Opens the payroll data for the path given to setPath. A path ending in .ADD is read as a
 * dictionary file, whose host, port, database and SSL mode, with the login from setLogin, open a
 * PostgreSQL engine. Any other path must be a folder holding payroll.db, opened as an SQLite
 * engine with the table password as its key. The one engine lives in m_engine, and engine(), the
 * transaction calls and the savepoint calls go through it, failing with DbError until connect
 * succeeds. Setters only store values, which take effect at the next connect.
 */
#include "data/Connection.h"

#include "data/DbError.h"
#include "data/DictionaryFile.h"
#include "data/PostgresEngine.h"
#include "data/SqliteEngine.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel::data {

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::setPath(const QString& path)
{
    m_path = path;
}

void Connection::setLogin(const QString& userName, const QString& password)
{
    m_userName = userName;
    m_password = password;
}

void Connection::setTablePassword(const QString& password)
{
    m_tablePassword = password;
}

bool Connection::isDictionaryPath(const QString& path)
{
    // The match ignores case, so "shop.add" counts as a dictionary too.
    return path.endsWith(QLatin1String(".ADD"), Qt::CaseInsensitive);
}

bool Connection::isDictionary() const
{
    return isDictionaryPath(m_path);
}

void Connection::connect()
{
    // The old engine is dropped first, so a failed connect leaves the connection disconnected
    // rather than still on the earlier data.
    disconnect();
    if (m_path.isEmpty())
        throw DbError(QStringLiteral("No database path is set"));

    if (isDictionary()) {
        const DictionaryFile dictionary = DictionaryFile::read(m_path);
        // Only engine errors are rewrapped to name the dictionary; a failure reading the
        // dictionary itself, outside this try, passes through as thrown.
        try {
            m_engine = std::make_unique<PostgresEngine>(PostgresLogin{dictionary.host, dictionary.port,
                                                                      dictionary.dbname, dictionary.sslmode,
                                                                      m_userName, m_password});
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("Cannot connect to the payroll data of dictionary %1: %2")
                              .arg(QDir::toNativeSeparators(m_path), e.message()));
        }
        return;
    }

    const QFileInfo folder(m_path);
    if (!folder.isDir())
        throw DbError(QStringLiteral("Cannot open the payroll data in %1: the folder does not exist")
                          .arg(QDir::toNativeSeparators(m_path)));
    const QString file = QDir(m_path).filePath(QLatin1String(databaseFileName));
    if (!QFileInfo::exists(file))
        throw DbError(QStringLiteral("Cannot open the payroll data in %1: the folder holds no %2")
                          .arg(QDir::toNativeSeparators(m_path), QLatin1String(databaseFileName)));
    try {
        m_engine = std::make_unique<SqliteEngine>(file, m_tablePassword);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Cannot open the payroll data in %1: %2")
                          .arg(QDir::toNativeSeparators(m_path), e.message()));
    }
}

void Connection::disconnect()
{
    m_engine.reset();
}

DatabaseEngine& Connection::engine() const
{
    if (!m_engine)
        throw DbError(QStringLiteral("The database connection %1 is not connected")
                          .arg(QDir::toNativeSeparators(m_path)));
    return *m_engine;
}

QString Connection::connectionType() const
{
    // Gives empty text instead of throwing when not connected, so these can be shown for a closed
    // connection.
    return m_engine ? m_engine->connectionType() : QString();
}

QString Connection::clientVersion() const
{
    return m_engine ? m_engine->clientVersion() : QString();
}

void Connection::checkTablePassword(const QString& table, const QString& password) const
{
    // A dictionary guards its tables itself; nothing is checked there.
    if (isDictionary())
        return;
    // Exact text comparison with the key set before connecting; when that key is empty, only an
    // empty password passes.
    if (password != m_tablePassword)
        throw DbError(QStringLiteral("The table password given for %1 does not open the payroll data in %2")
                          .arg(table, QDir::toNativeSeparators(m_path)));
}

void Connection::beginTransaction()
{
    engine().begin();
}
void Connection::commit()
{
    engine().commit();
}
void Connection::rollback()
{
    engine().rollback();
}
bool Connection::inTransaction() const
{
    // Unlike the other transaction calls, this one answers false instead of throwing when not
    // connected.
    return m_engine && m_engine->inTransaction();
}
void Connection::savepoint(const QString& name)
{
    engine().savepoint(name);
}
void Connection::releaseSavepoint(const QString& name)
{
    engine().releaseSavepoint(name);
}
void Connection::rollbackToSavepoint(const QString& name)
{
    engine().rollbackToSavepoint(name);
}

} // namespace quorvel::data
