#include "data/PostgresEngine.h"

#include "data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <algorithm>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace quorvel::data {

namespace {

Q_LOGGING_CATEGORY(lcPostgres, "quorvel.data.postgres")

// Type OIDs of pg_type that have a fixed number in every PostgreSQL installation.
constexpr Oid boolOid = 16;
constexpr Oid byteaOid = 17;
constexpr Oid int8Oid = 20;
constexpr Oid int2Oid = 21;
constexpr Oid int4Oid = 23;
constexpr Oid float4Oid = 700;
constexpr Oid float8Oid = 701;
constexpr Oid dateOid = 1082;
constexpr Oid numericOid = 1700;

// Rows per round trip of a cursor: few enough to keep client memory flat, many enough that a walk
// over a large table is not dominated by latency.
constexpr int fetchBatchRows = 500;

struct ConnectionCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
struct LibpqFreer {
    void operator()(unsigned char* memory) const { PQfreemem(memory); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

QString trimmedText(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

// The server's primary message ("relation "x" does not exist") without the severity, detail and
// position lines that libpq's full text adds; libpq's own text when the server sent none.
QString errorText(PGconn* connection, const PGresult* result)
{
    if (result != nullptr) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            return trimmedText(primary);
        const QString whole = trimmedText(PQresultErrorMessage(result));
        if (!whole.isEmpty())
            return whole;
    }
    const QString message = trimmedText(PQerrorMessage(connection));
    if (!message.isEmpty())
        return message;
    return result != nullptr ? QStringLiteral("Unexpected result %1")
                                   .arg(QLatin1String(PQresStatus(PQresultStatus(result))))
                             : QStringLiteral("No result from the PostgreSQL server");
}

void logNotice(void*, const char* message)
{
    qCDebug(lcPostgres).noquote() << trimmedText(message);
}

// The parameters of one call in the arrays libpq takes. Types stay 0 so the server infers each one
// from its use, except bytea, which travels in binary and must say so.
class BoundParameters {
public:
    BoundParameters(const QList<QVariant>& params, const QString& statement)
    {
        const auto count = static_cast<std::size_t>(params.size());
        m_data.resize(count);
        m_isNull.assign(count, false);
        m_types.assign(count, 0);
        m_formats.assign(count, 0);
        m_lengths.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i)
            bind(i, params.at(static_cast<qsizetype>(i)), statement);
        m_values.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_values[i] = m_isNull[i] ? nullptr : m_data[i].constData();
    }

    int count() const { return static_cast<int>(m_values.size()); }
    const Oid* types() const { return m_types.data(); }
    const char* const* values() const { return m_values.data(); }
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }

private:
    void bind(std::size_t i, const QVariant& value, const QString& statement)
    {
        if (value.isNull()) {
            m_isNull[i] = true;
            return;
        }
        switch (value.typeId()) {
        case QMetaType::QByteArray:
            m_data[i] = value.toByteArray();
            m_types[i] = byteaOid;
            m_formats[i] = 1;
            m_lengths[i] = static_cast<int>(m_data[i].size());
            return;
        case QMetaType::Bool:
            m_data[i] = value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
            return;
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            m_isNull[i] = !date.isValid();
            m_data[i] = date.toString(Qt::ISODate).toLatin1();
            return;
        }
        case QMetaType::QDateTime:
            m_data[i] = value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            m_data[i] = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            return;
        default:
            if (!value.canConvert<QString>())
                throw DbError(
                    QStringLiteral("Parameter $%1 has the type %2, which cannot be sent to PostgreSQL")
                        .arg(i + 1)
                        .arg(QLatin1String(value.metaType().name())),
                    statement);
            m_data[i] = value.toString().toUtf8();
            return;
        }
    }

    std::vector<QByteArray> m_data;
    std::vector<bool> m_isNull;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    std::vector<int> m_lengths;
    std::vector<const char*> m_values;
};

QVariant decodeValue(const PGresult* result, int row, int column, Oid type)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    const QByteArray raw = QByteArray::fromRawData(text, length);
    switch (type) {
    case boolOid:
        return QVariant(raw == "t");
    case int2Oid:
    case int4Oid:
    case int8Oid:
        return QVariant(raw.toLongLong());
    case float4Oid:
    case float8Oid:
    case numericOid:
        return QVariant(raw.toDouble());
    case dateOid: {
        const QDate date = QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
        // Dates outside QDate's reach ("infinity", BC) stay readable as the server wrote them.
        return date.isValid() ? QVariant(date) : QVariant(QString::fromLatin1(raw));
    }
    case byteaOid: {
        std::size_t size = 0;
        const std::unique_ptr<unsigned char, LibpqFreer> bytes(
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size));
        if (!bytes)
            throw DbError(QStringLiteral("Out of memory while reading a bytea value"));
        return QVariant(QByteArray(reinterpret_cast<const char*>(bytes.get()), static_cast<qsizetype>(size)));
    }
    default:
        return QVariant(QString::fromUtf8(raw));
    }
}

} // namespace

struct PostgresEngine::Session {
    std::unique_ptr<PGconn, ConnectionCloser> connection;
    quint64 cursorCount = 0;
    // Cursors given up while the transaction was failed: CLOSE is refused then, so they are closed
    // once the transaction has ended.
    QList<QByteArray> unclosedCursors;

    PGconn* conn() const { return connection.get(); }
    PGTransactionStatusType transactionStatus() const { return PQtransactionStatus(conn()); }

    // Runs one statement; `statement` is what an error reports, the caller's text rather than any
    // wrapper this class put around it.
    Result run(const QByteArray& sql, const QList<QVariant>& params, const QString& statement)
    {
        closeLeftoverCursors();
        const BoundParameters bound(params, statement);
        Result result(PQexecParams(conn(), sql.constData(), bound.count(), bound.types(), bound.values(),
                                   bound.lengths(), bound.formats(), 0));
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DbError(errorText(conn(), result.get()), statement);
        return result;
    }

    Result run(const QString& sql, const QList<QVariant>& params = {})
    {
        return run(sql.toUtf8(), params, sql);
    }

    // Never throws: a cursor that cannot be closed is at worst left to the end of the session. Inside
    // a transaction a failing CLOSE would abort the caller's work, so it only closes what still exists
    // (a rollback to a savepoint may have dropped it already).
    void closeCursor(const QByteArray& name) noexcept
    {
        try {
            const QByteArray close = "CLOSE " + name;
            switch (transactionStatus()) {
            case PQTRANS_IDLE: {
                const Result closed(PQexec(conn(), close.constData()));
                break;
            }
            case PQTRANS_INTRANS: {
                const char* values[] = {name.constData()};
                const Result found(PQexecParams(conn(), "SELECT 1 FROM pg_catalog.pg_cursors WHERE name = $1",
                                                1, nullptr, values, nullptr, nullptr, 0));
                if (PQresultStatus(found.get()) == PGRES_TUPLES_OK && PQntuples(found.get()) > 0) {
                    const Result closed(PQexec(conn(), close.constData()));
                }
                break;
            }
            case PQTRANS_INERROR:
                unclosedCursors.append(name);
                break;
            default:
                break; // the connection is gone and its cursors with it
            }
        } catch (...) {
            // Only allocation can throw here; the cursor then lives until the session ends.
        }
    }

    void closeLeftoverCursors()
    {
        if (unclosedCursors.isEmpty() || transactionStatus() == PQTRANS_INERROR)
            return;
        const QList<QByteArray> names = std::exchange(unclosedCursors, {});
        for (const QByteArray& name : names)
            closeCursor(name);
    }
};

namespace {

// Streams the rows of a held server-side cursor one batch at a time. Holds the session weakly: once
// the engine is gone the cursor reports a closed connection instead of touching freed memory.
class PostgresCursor final : public ResultCursor {
public:
    PostgresCursor(const std::shared_ptr<PostgresEngine::Session>& session, QByteArray name,
                   QString statement)
        : m_session(session), m_name(std::move(name)), m_statement(std::move(statement))
    {
    }
    ~PostgresCursor() override { release(); }
    PostgresCursor(const PostgresCursor&) = delete;
    PostgresCursor& operator=(const PostgresCursor&) = delete;

    // Fetches the first batch, which also tells the columns before the first next().
    void start()
    {
        fetch();
        const PGresult* batch = m_batch.get();
        const int count = PQnfields(batch);
        for (int column = 0; column < count; ++column) {
            m_names.append(QString::fromUtf8(PQfname(batch, column)));
            m_types.append(PQftype(batch, column));
        }
    }

    bool next() override
    {
        if (!m_batch)
            return false;
        ++m_row;
        if (m_row < PQntuples(m_batch.get()))
            return true;
        if (PQntuples(m_batch.get()) == fetchBatchRows) {
            fetch();
            m_row = 0;
            if (PQntuples(m_batch.get()) > 0)
                return true;
        }
        m_batch.reset();
        release();
        return false;
    }

    int columnCount() const override { return static_cast<int>(m_names.size()); }

    QString columnName(int column) const override
    {
        checkColumn(column);
        return m_names.at(column);
    }

    QVariant value(int column) const override
    {
        checkColumn(column);
        if (!m_batch || m_row < 0)
            throw DbError(QStringLiteral("No current row to read column %1 from").arg(m_names.at(column)),
                          m_statement);
        return decodeValue(m_batch.get(), m_row, column, m_types.at(column));
    }

private:
    void fetch()
    {
        const std::shared_ptr<PostgresEngine::Session> session = m_session.lock();
        if (!session)
            throw DbError(
                QStringLiteral("The PostgreSQL connection was closed while its rows were being read"),
                m_statement);
        m_batch = session->run("FETCH FORWARD " + QByteArray::number(fetchBatchRows) + " FROM " + m_name, {},
                               m_statement);
    }

    void release() noexcept
    {
        if (m_released)
            return;
        m_released = true;
        if (const std::shared_ptr<PostgresEngine::Session> session = m_session.lock())
            session->closeCursor(m_name);
    }

    void checkColumn(int column) const
    {
        if (column < 0 || column >= m_names.size())
            throw DbError(QStringLiteral("Column %1 is out of range: the statement returns %2 columns")
                              .arg(column)
                              .arg(m_names.size()),
                          m_statement);
    }

    std::weak_ptr<PostgresEngine::Session> m_session;
    QByteArray m_name;
    QString m_statement;
    Result m_batch;
    int m_row = -1;
    bool m_released = false;
    QStringList m_names;
    QList<Oid> m_types;
};

// Relation kinds whose rows a statement can read: tables, partitioned tables, views, materialized
// views and foreign tables.
const QString readableRelation = QStringLiteral("c.relkind IN ('r', 'p', 'v', 'm', 'f')");

} // namespace

PostgresEngine::PostgresEngine(const PostgresLogin& login) : m_session(std::make_shared<Session>())
{
    // Keyword arrays rather than a conninfo string: a value with blanks or quotes stays one value.
    std::vector<const char*> keywords;
    std::vector<QByteArray> values;
    const auto add = [&](const char* keyword, const QString& value) {
        if (value.isEmpty())
            return;
        keywords.push_back(keyword);
        values.push_back(value.toUtf8());
    };
    add("host", login.host);
    add("port", login.port);
    add("dbname", login.dbname);
    add("user", login.user);
    add("password", login.password);
    add("sslmode", login.sslmode);
    add("connect_timeout", QStringLiteral("10"));
    add("application_name", QStringLiteral("quorvel"));
    add("client_encoding", QStringLiteral("UTF8"));
    std::vector<const char*> valuePointers;
    for (const QByteArray& value : values)
        valuePointers.push_back(value.constData());
    keywords.push_back(nullptr);
    valuePointers.push_back(nullptr);

    m_session->connection.reset(PQconnectdbParams(keywords.data(), valuePointers.data(), 0));
    if (!m_session->connection)
        throw DbError(QStringLiteral("Out of memory while connecting to PostgreSQL"));
    if (PQstatus(m_session->conn()) != CONNECTION_OK)
        throw DbError(trimmedText(PQerrorMessage(m_session->conn())));
    PQsetNoticeProcessor(m_session->conn(), logNotice, nullptr);
    // Dates are read back by parsing their text, which needs the one style QDate reads.
    m_session->run(QStringLiteral("SET DateStyle TO ISO"));
}

PostgresEngine::~PostgresEngine() = default;

QString PostgresEngine::clientVersion() const
{
    return QStringLiteral("PostgreSQL ") +
           QString::fromUtf8(PQparameterStatus(m_session->conn(), "server_version"));
}

QString PostgresEngine::quoteIdentifier(const QString& name) const
{
    const bool plain = !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    if (!plain)
        throw DbError(
            QStringLiteral("Not a plain identifier (letters, digits and underscores only): '%1'").arg(name));
    return QLatin1Char('"') + name.toLower() + QLatin1Char('"');
}

std::unique_ptr<ResultCursor> PostgresEngine::select(const QString& sql, const QList<QVariant>& params)
{
    // A held cursor outlives the transaction it was declared in, so begin() and commit() during a
    // walk leave it readable; it reads the rows as they were when it was declared.
    const QByteArray name = "qv_cur_" + QByteArray::number(++m_session->cursorCount);
    m_session->run("DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql.toUtf8(), params, sql);
    auto cursor = std::make_unique<PostgresCursor>(m_session, name, sql);
    cursor->start();
    return cursor;
}

qint64 PostgresEngine::execute(const QString& sql, const QList<QVariant>& params)
{
    const Result result = m_session->run(sql, params);
    return QByteArray(PQcmdTuples(result.get())).toLongLong();
}

qint64 PostgresEngine::insert(const QString& table, const QStringList& columns, const QList<QVariant>& values)
{
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("Cannot insert into %1: %2 columns but %3 values")
                          .arg(table.toUpper())
                          .arg(columns.size())
                          .arg(values.size()));
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table);
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList quoted;
        QStringList placeholders;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            quoted.append(quoteIdentifier(columns.at(i)));
            placeholders.append(placeholder(static_cast<int>(i + 1)));
        }
        sql += QStringLiteral(" (%1) VALUES (%2)")
                   .arg(quoted.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    }
    sql += QStringLiteral(" RETURNING ") + rowIdColumn();
    const Result result = m_session->run(sql, values);
    return QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
}

QStringList PostgresEngine::columns(const QString& table)
{
    // One row with a null name means a table without columns; no row at all means no table.
    const QString sql = QStringLiteral("SELECT a.attname FROM pg_catalog.pg_class c "
                                       "LEFT JOIN pg_catalog.pg_attribute a "
                                       "ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                                       "WHERE c.oid = pg_catalog.to_regclass($1) AND ") +
                        readableRelation + QStringLiteral(" ORDER BY a.attnum");
    const Result result = m_session->run(sql, {quoteIdentifier(table)});
    const int rows = PQntuples(result.get());
    if (rows == 0)
        throw DbError(QStringLiteral("Table not found: %1").arg(table.toUpper()));
    QStringList names;
    for (int row = 0; row < rows; ++row) {
        if (PQgetisnull(result.get(), row, 0))
            continue;
        const QString name = QString::fromUtf8(PQgetvalue(result.get(), row, 0));
        if (name.compare(rowIdColumn(), Qt::CaseInsensitive) != 0)
            names.append(name.toUpper());
    }
    return names;
}

bool PostgresEngine::tableExists(const QString& table)
{
    const QString sql =
        QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c WHERE c.oid = pg_catalog.to_regclass($1) AND ") +
        readableRelation;
    return PQntuples(m_session->run(sql, {quoteIdentifier(table)}).get()) > 0;
}

void PostgresEngine::begin()
{
    m_session->run(QStringLiteral("BEGIN"));
}

void PostgresEngine::commit()
{
    // The server answers COMMIT of a failed transaction by rolling it back without an error; the
    // caller must not take that for a saved change.
    const Result result = m_session->run(QStringLiteral("COMMIT"));
    if (qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
        throw DbError(QStringLiteral("The transaction was rolled back because a statement in it had failed"),
                      QStringLiteral("COMMIT"));
}

void PostgresEngine::rollback()
{
    m_session->run(QStringLiteral("ROLLBACK"));
}

bool PostgresEngine::inTransaction() const
{
    const PGTransactionStatusType status = m_session->transactionStatus();
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void PostgresEngine::savepoint(const QString& name)
{
    m_session->run(QStringLiteral("SAVEPOINT ") + quoteIdentifier(name));
}

void PostgresEngine::releaseSavepoint(const QString& name)
{
    m_session->run(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(name));
}

void PostgresEngine::rollbackToSavepoint(const QString& name)
{
    m_session->run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(name));
}

} // namespace quorvel::data
