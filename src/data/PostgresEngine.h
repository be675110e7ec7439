#pragma once
// Placeholder until the PostgreSQL engine lands.
#include "data/DatabaseEngine.h"
#include "data/DbError.h"
namespace quorvel::data {
struct PostgresLogin {
    QString host, port, dbname, sslmode, user, password;
};
class PostgresEngine final : public DatabaseEngine {
public:
    explicit PostgresEngine(const PostgresLogin&) { throw DbError(QStringLiteral("not yet")); }
    EngineKind kind() const override { return EngineKind::Postgres; }
    QString connectionType() const override { return {}; }
    QString clientVersion() const override { return {}; }
    QString placeholder(int) const override { return {}; }
    QString quoteIdentifier(const QString&) const override { return {}; }
    QString rowIdColumn() const override { return {}; }
    std::unique_ptr<ResultCursor> select(const QString&, const QList<QVariant>&) override { return {}; }
    qint64 execute(const QString&, const QList<QVariant>&) override { return 0; }
    qint64 insert(const QString&, const QStringList&, const QList<QVariant>&) override { return 0; }
    QStringList columns(const QString&) override { return {}; }
    bool tableExists(const QString&) override { return false; }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
    bool inTransaction() const override { return false; }
};
} // namespace quorvel::data
