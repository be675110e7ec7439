#pragma once

#include "data/DatabaseEngine.h"

#include <QString>
#include <memory>

namespace quorvel::data {

// Where and as whom to reach a PostgreSQL database. Empty fields leave libpq's defaults in place.
struct PostgresLogin {
    QString host;
    QString port;
    QString dbname;
    QString sslmode;
    QString user;
    QString password;
};

// A session with a PostgreSQL server over libpq. Reads stream through server-side cursors, so a
// walk over a large table keeps only one batch of rows in client memory and the same session can
// update rows while it walks.
class PostgresEngine final : public DatabaseEngine {
public:
    // Connects at once; a refused connection throws DbError carrying libpq's own message.
    explicit PostgresEngine(const PostgresLogin& login);
    ~PostgresEngine() override;
    PostgresEngine(const PostgresEngine&) = delete;
    PostgresEngine& operator=(const PostgresEngine&) = delete;

    // The column every table of this system carries, to be written into its CREATE TABLE.
    static QString rowIdColumnDefinition()
    {
        return QStringLiteral("rowid bigint generated always as identity unique");
    }

    EngineKind kind() const override { return EngineKind::Postgres; }
    QString connectionType() const override { return QStringLiteral("Remote"); }
    QString clientVersion() const override;

    QString placeholder(int n) const override { return QLatin1Char('$') + QString::number(n); }
    QString quoteIdentifier(const QString& name) const override;
    QString rowIdColumn() const override { return QStringLiteral("rowid"); }

    std::unique_ptr<ResultCursor> select(const QString& sql, const QList<QVariant>& params = {}) override;
    qint64 execute(const QString& sql, const QList<QVariant>& params = {}) override;
    qint64 insert(const QString& table, const QStringList& columns, const QList<QVariant>& values) override;

    QStringList columns(const QString& table) override;
    bool tableExists(const QString& table) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    void savepoint(const QString& name) override;
    void releaseSavepoint(const QString& name) override;
    void rollbackToSavepoint(const QString& name) override;

    // The state shared with open cursors, so that a cursor outliving its engine fails cleanly.
    struct Session;

private:
    std::shared_ptr<Session> m_session;
};

} // namespace quorvel::data
