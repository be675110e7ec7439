#pragma once

#include "data/DatabaseEngine.h"

#include <memory>

struct sqlite3;

namespace quorvel::data {

// An embedded database file through SQLCipher. With a key the file is encrypted as a whole; the key is
// applied when the file is opened, and a wrong key shows on the first read, which the constructor does.
class SqliteEngine final : public DatabaseEngine {
public:
    enum class OpenMode { ExistingFile, CreateIfMissing };

    SqliteEngine(const QString& filePath, const QString& key, OpenMode mode = OpenMode::ExistingFile);
    ~SqliteEngine() override;

    EngineKind kind() const override { return EngineKind::Sqlite; }
    QString connectionType() const override { return QStringLiteral("Local"); }
    QString clientVersion() const override;
    QString placeholder(int n) const override { return QStringLiteral("?%1").arg(n); }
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
    std::optional<qint64> othersChangeCount() override;

    // Changes the key of an open encrypted file (used by the installer when it encrypts a new file).
    void rekey(const QString& key);

private:
    class Statement;
    class Cursor;
    Statement& cachedStatement(const QString& sql);
    [[noreturn]] void raise(const QString& sql) const;

    // Closes the database however the engine ends, also when its constructor fails half-way.
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_handle;
    sqlite3* m_db = nullptr; // m_handle's database, for the many calls that take it
    QString m_filePath;
    struct Cache;
    std::shared_ptr<Cache> m_cache; // shared with the cursors, which give their statements back
};

} // namespace quorvel::data
