#include "data/SqliteEngine.h"

#include "data/DbError.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace quorvel::data {

namespace {

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// What a column's declared type asks of its values.
enum class DeclaredType { Other, Boolean, Date };

// How long a statement waits for another connection's lock before it gives up with SQLITE_BUSY.
constexpr std::chrono::milliseconds kBusyTimeout{10000};

// The engine's message for its last error. A database another connection keeps locked gets a text the
// operator can act on, since SQLite's own "database is locked" says neither which file nor what to do.
// SQLite gives up either once the busy time-out has run out or at once, without waiting, where waiting
// could deadlock (this connection reads while the other one writes); waited, how long the statement took,
// tells the two apart.
QString errorText(sqlite3* db, std::chrono::milliseconds waited = {})
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    if ((sqlite3_extended_errcode(db) & 0xff) != SQLITE_BUSY)
        return message;
    const char* file = sqlite3_db_filename(db, "main");
    const QString what =
        waited >= kBusyTimeout / 2
            ? QStringLiteral("has kept it locked for more than %1 s").arg(kBusyTimeout.count() / 1000)
            : QStringLiteral("is writing to it");
    return QStringLiteral(
               "The payroll database %1 is busy: another program or workstation %2 (%3). Try again "
               "when it has finished.")
        .arg(file != nullptr && *file != '\0' ? QString::fromUtf8(file) : QStringLiteral("in memory"), what,
             message);
}

DeclaredType declaredTypeOf(sqlite3_stmt* stmt, int column)
{
    const char* type = sqlite3_column_decltype(stmt, column);
    if (!type)
        return DeclaredType::Other;
    const QByteArray name = QByteArray(type).toUpper();
    if (name == "BOOLEAN" || name == "LOGICAL")
        return DeclaredType::Boolean;
    if (name == "DATE")
        return DeclaredType::Date;
    return DeclaredType::Other;
}

} // namespace

// A prepared statement, finalized with its owner.
class SqliteEngine::Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_sql(sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
            const QString message = errorText(db);
            sqlite3_finalize(m_stmt);
            throw DbError(message, sql);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    const QString& sql() const { return m_sql; }

    // Ends the statement's last run: its read of the database, and its copies of the values bound.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    void bind(const QList<QVariant>& params)
    {
        reset();
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            const int n = i + 1;
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_stmt, n);
            } else {
                switch (v.typeId()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int(m_stmt, n, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                    rc = sqlite3_bind_int64(m_stmt, n, v.toLongLong());
                    break;
                case QMetaType::Double:
                    rc = sqlite3_bind_double(m_stmt, n, v.toDouble());
                    break;
                case QMetaType::QDate: {
                    const QByteArray text = v.toDate().toString(Qt::ISODate).toUtf8();
                    rc = sqlite3_bind_text(m_stmt, n, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray bytes = v.toByteArray();
                    rc = sqlite3_bind_blob(m_stmt, n, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    rc = sqlite3_bind_text(m_stmt, n, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                throw DbError(errorText(sqlite3_db_handle(m_stmt)), m_sql);
        }
    }

    // Steps once; true when a row is ready.
    bool step()
    {
        const auto started = std::chrono::steady_clock::now();
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const QString message =
            errorText(sqlite3_db_handle(m_stmt), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - started));
        sqlite3_reset(m_stmt);
        throw DbError(message, m_sql);
    }

    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_column_int64(m_stmt, column);
            if (declaredType(column) == DeclaredType::Boolean)
                return QVariant(n != 0);
            return QVariant(n);
        }
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
        }
        default: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            const QString text = QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
            if (declaredType(column) == DeclaredType::Date) {
                const QDate date = QDate::fromString(text, Qt::ISODate);
                if (date.isValid())
                    return QVariant(date);
            }
            return QVariant(text);
        }
        }
    }

private:
    // Read once per prepared statement, not once per value.
    DeclaredType declaredType(int column) const
    {
        if (m_declaredTypes.empty()) {
            const int count = sqlite3_column_count(m_stmt);
            m_declaredTypes.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                m_declaredTypes.push_back(declaredTypeOf(m_stmt, i));
        }
        return column >= 0 && size_t(column) < m_declaredTypes.size() ? m_declaredTypes[size_t(column)]
                                                                      : DeclaredType::Other;
    }

    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    mutable std::vector<DeclaredType> m_declaredTypes;
};

// Statements are prepared once per text: walks that read or update row after row, and runs that look up
// each employee, would otherwise spend most of their time in the parser. A statement run without rows is
// shared. A cursor borrows a statement of its own (two cursors over one text may be open at once) and
// gives it back, reset, when it ends; the statements of the texts least recently used go first.
struct SqliteEngine::Cache {
    QHash<QString, std::shared_ptr<Statement>> statements;

    std::unique_ptr<Statement> borrow(sqlite3* db, const QString& sql)
    {
        const auto it = idle.find(sql);
        if (it == idle.end() || it->second.statements.empty())
            return std::make_unique<Statement>(db, sql);
        std::unique_ptr<Statement> statement = std::move(it->second.statements.back());
        it->second.statements.pop_back();
        return statement;
    }

    void giveBack(std::unique_ptr<Statement> statement)
    {
        statement->reset();
        auto it = idle.find(statement->sql());
        if (it == idle.end()) {
            if (idle.size() >= kIdleTexts)
                idle.erase(std::min_element(idle.begin(), idle.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                }));
            it = idle.emplace(statement->sql(), Idle()).first;
        }
        it->second.lastUse = ++uses;
        if (it->second.statements.size() < kIdlePerText)
            it->second.statements.push_back(std::move(statement));
    }

private:
    static constexpr size_t kIdleTexts = 32;
    static constexpr size_t kIdlePerText = 2;
    struct Idle {
        std::vector<std::unique_ptr<Statement>> statements;
        quint64 lastUse = 0;
    };
    std::unordered_map<QString, Idle> idle;
    quint64 uses = 0;
};

class SqliteEngine::Cursor final : public ResultCursor {
public:
    Cursor(sqlite3* db, const QString& sql, const QList<QVariant>& params,
           const std::shared_ptr<Cache>& cache)
        : m_statement(cache->borrow(db, sql)), m_cache(cache)
    {
        m_statement->bind(params);
    }
    ~Cursor() override
    {
        if (const std::shared_ptr<Cache> cache = m_cache.lock())
            cache->giveBack(std::move(m_statement));
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool next() override { return m_statement->step(); }
    int columnCount() const override { return sqlite3_column_count(m_statement->get()); }
    QString columnName(int column) const override
    {
        return QString::fromUtf8(sqlite3_column_name(m_statement->get(), column));
    }
    QVariant value(int column) const override { return m_statement->value(column); }

private:
    std::unique_ptr<Statement> m_statement;
    std::weak_ptr<Cache> m_cache;
};

SqliteEngine::SqliteEngine(const QString& filePath, const QString& key, OpenMode mode)
    : m_filePath(filePath), m_cache(std::make_shared<Cache>())
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    const QByteArray path = filePath.toUtf8();
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &opened, flags, nullptr);
    m_handle.reset(opened); // sqlite3 gives a handle to close even when the open fails
    m_db = opened;
    if (rc != SQLITE_OK)
        throw DbError(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
    try {
        if (!key.isEmpty()) {
            const QByteArray secret = key.toUtf8();
            if (sqlite3_key(m_db, secret.constData(), int(secret.size())) != SQLITE_OK)
                raise(QString());
        }
        sqlite3_busy_timeout(m_db, int(kBusyTimeout.count()));
        // The first read is where a wrong key shows ("file is encrypted or is not a database").
        execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        // Prepared statements go before the database they belong to.
        m_cache.reset();
        throw;
    }
}

SqliteEngine::~SqliteEngine()
{
    // Prepared statements go before the database they belong to.
    m_cache.reset();
}

void SqliteEngine::Closer::operator()(sqlite3* db) const
{
    sqlite3_close(db);
}

void SqliteEngine::raise(const QString& sql) const
{
    throw DbError(errorText(m_db), sql);
}

QString SqliteEngine::clientVersion() const
{
    QString cipher;
    try {
        auto cursor = const_cast<SqliteEngine*>(this)->select(QStringLiteral("PRAGMA cipher_version"));
        if (cursor->next())
            cipher = cursor->value(0).toString();
    } catch (const DbError&) {
    }
    QString text = QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
    if (!cipher.isEmpty())
        text += QStringLiteral(" / SQLCipher ") + cipher;
    return text;
}

QString SqliteEngine::quoteIdentifier(const QString& name) const
{
    if (!isPlainIdentifier(name))
        throw DbError(QStringLiteral("Invalid table or field name: %1").arg(name));
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

SqliteEngine::Statement& SqliteEngine::cachedStatement(const QString& sql)
{
    auto it = m_cache->statements.find(sql);
    if (it == m_cache->statements.end())
        it = m_cache->statements.insert(sql, std::make_shared<Statement>(m_db, sql));
    return **it;
}

std::unique_ptr<ResultCursor> SqliteEngine::select(const QString& sql, const QList<QVariant>& params)
{
    return std::make_unique<Cursor>(m_db, sql, params, m_cache);
}

qint64 SqliteEngine::execute(const QString& sql, const QList<QVariant>& params)
{
    Statement& statement = cachedStatement(sql);
    statement.bind(params);
    while (statement.step()) {
    }
    sqlite3_reset(statement.get());
    return sqlite3_changes(m_db);
}

qint64 SqliteEngine::insert(const QString& table, const QStringList& columns, const QList<QVariant>& values)
{
    QStringList names;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) {
        names << quoteIdentifier(columns[i]);
        marks << placeholder(i + 1);
    }
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    execute(sql, values);
    return sqlite3_last_insert_rowid(m_db);
}

QStringList SqliteEngine::columns(const QString& table)
{
    QStringList names;
    auto cursor = select(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (cursor->next())
        names << cursor->value(1).toString().toUpper();
    if (names.isEmpty())
        throw DbError(QStringLiteral("Table not found: %1").arg(table.toUpper()));
    return names;
}

bool SqliteEngine::tableExists(const QString& table)
{
    auto cursor = select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND upper(name)=?1"),
                         {table.toUpper()});
    return cursor->next();
}

// Every transaction of the program writes, so it takes the file's write lock at its start, waiting out
// another writer through the busy handler. A deferred one would read first and then ask for the write lock
// while holding its read lock; SQLite refuses that at once with "database is locked" when another
// connection is writing (waiting could deadlock), and the other side, needing the reader gone to
// commit, then waits out its whole busy time-out.
void SqliteEngine::begin()
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}
void SqliteEngine::commit()
{
    execute(QStringLiteral("COMMIT"));
}
void SqliteEngine::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}
bool SqliteEngine::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}
void SqliteEngine::savepoint(const QString& name)
{
    execute(QStringLiteral("SAVEPOINT ") + quoteIdentifier(name));
}
void SqliteEngine::releaseSavepoint(const QString& name)
{
    execute(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(name));
}
void SqliteEngine::rollbackToSavepoint(const QString& name)
{
    execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(name));
}

std::optional<qint64> SqliteEngine::othersChangeCount()
{
    auto cursor = select(QStringLiteral("PRAGMA data_version"));
    if (!cursor->next())
        return std::nullopt;
    return cursor->value(0).toLongLong();
}

void SqliteEngine::rekey(const QString& key)
{
    const QByteArray secret = key.toUtf8();
    if (sqlite3_rekey(m_db, secret.constData(), int(secret.size())) != SQLITE_OK)
        raise(QStringLiteral("rekey"));
}

} // namespace quorvel::data
