#pragma once

#include "data/EngineKind.h"
#include "data/ResultCursor.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace quorvel::data {

// One open session with a database engine. Statements given here are already in the engine's own
// dialect (see SqlDialect) with positional placeholders from placeholder(). Every failure raises
// DbError with the engine's message and the statement.
class DatabaseEngine {
public:
    virtual ~DatabaseEngine() = default;

    virtual EngineKind kind() const = 0;
    // "Local" for an embedded file, "Remote" for a server connection.
    virtual QString connectionType() const = 0;
    // The real engine and its version, e.g. "SQLite 3.15.2 / SQLCipher 3.4.1".
    virtual QString clientVersion() const = 0;

    // Placeholder for the 1-based parameter number n: "?n" or "$n".
    virtual QString placeholder(int n) const = 0;
    // Quotes a plain identifier (letters, digits, underscore) so that it names the table or column
    // created by PayrollSchema, whatever case the caller wrote it in.
    virtual QString quoteIdentifier(const QString& name) const = 0;
    // Name of the hidden column that identifies a row and orders rows by insertion.
    virtual QString rowIdColumn() const = 0;

    virtual std::unique_ptr<ResultCursor> select(const QString& sql, const QList<QVariant>& params = {}) = 0;
    // Runs a statement without rows; returns the number of rows it changed.
    virtual qint64 execute(const QString& sql, const QList<QVariant>& params = {}) = 0;
    // Inserts one row and returns its row id.
    virtual qint64 insert(const QString& table, const QStringList& columns,
                          const QList<QVariant>& values) = 0;

    // Column names of a table as stored (upper case), in table order; throws DbError when the table is
    // missing, with the engine's wording.
    virtual QStringList columns(const QString& table) = 0;
    virtual bool tableExists(const QString& table) = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // A named point inside the open transaction that work can be undone to without ending it.
    virtual void savepoint(const QString& name) = 0;
    virtual void releaseSavepoint(const QString& name) = 0;
    virtual void rollbackToSavepoint(const QString& name) = 0;

    // A number that changes whenever another connection commits a change to the database (this
    // connection's own changes leave it alone), so that rows read earlier can be known to be current;
    // nothing when the engine cannot tell.
    virtual std::optional<qint64> othersChangeCount() { return std::nullopt; }
};

} // namespace quorvel::data
