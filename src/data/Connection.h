#pragma once

#include "data/DatabaseEngine.h"

#include <QString>
#include <memory>

namespace quorvel::data {

// A connection to the payroll data of one place: a folder holding payroll.db (directory mode, and
// the master list in the installation's base folder) or a dictionary file "<code>.ADD" naming a
// PostgreSQL database (dictionary mode). The path decides which.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The name of the database file inside a folder connection.
    static constexpr const char* databaseFileName = "payroll.db";

    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    // Login for a dictionary connection; a folder connection has none.
    void setLogin(const QString& userName, const QString& password);
    // Key of an encrypted folder database; empty for a plain file such as the master list.
    void setTablePassword(const QString& password);

    // Connects; fails with a DbError naming the folder or dictionary when it cannot reach the data,
    // including a wrong key or a refused login. Connecting a connected connection reconnects.
    void connect();
    void disconnect();
    bool isConnected() const { return m_engine != nullptr; }

    // True exactly when the path names a dictionary file.
    bool isDictionary() const;
    static bool isDictionaryPath(const QString& path);
    QString connectionType() const;
    QString clientVersion() const;

    // The encryption operations of the payroll client. The engine encrypts whole files, so giving a
    // table the password only checks that it is the one this connection was opened with.
    void checkTablePassword(const QString& table, const QString& password) const;

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // The open engine; throws DbError when not connected.
    DatabaseEngine& engine() const;

private:
    QString m_path;
    QString m_userName;
    QString m_password;
    QString m_tablePassword;
    std::unique_ptr<DatabaseEngine> m_engine;
};

// Rolls back unless committed: the one way the core groups changes.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection)
    {
        m_connection.beginTransaction();
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
                // The original failure is what matters; a failed rollback cannot be reported from here.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        m_connection.commit();
        m_done = true;
    }

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace quorvel::data
