#pragma once

#include "data/Connection.h"

namespace quorvel::data {

// Undoes one unit of work inside a larger transaction unless released: the transaction goes on either
// way, so the units before and after it are kept.
class Savepoint {
public:
    Savepoint(Connection& connection, QString name) : m_connection(connection), m_name(std::move(name))
    {
        m_connection.savepoint(m_name);
    }
    ~Savepoint()
    {
        if (!m_done) {
            try {
                m_connection.rollbackToSavepoint(m_name);
                m_connection.releaseSavepoint(m_name);
            } catch (...) {
                // The original failure is what matters; a failed rollback cannot be reported from here.
            }
        }
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release()
    {
        m_connection.releaseSavepoint(m_name);
        m_done = true;
    }

private:
    Connection& m_connection;
    QString m_name;
    bool m_done = false;
};

} // namespace quorvel::data
