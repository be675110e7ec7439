/*
 * Walks a table in an index order by keeping the ordered row ids in memory and reading the rows
 * themselves in pages of up to 256 ids, cached in a hash keyed by row id. rebuildOrder fills the
 * id list, loadPosition serves a position from that cache or fetches the page starting there, and
 * first/next step through positions, skipping rows that have vanished or fail the row filter.
 * Searches, post and gotoBookmark query the engine directly and leave the position unknown (-1),
 * so next() looks the current row up in the id list before moving. Edits go to a separate buffer
 * and reach the engine only in post(), which reads the row back; an insert or a changed index
 * field marks the id list stale.
 */
#include "data/Table.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"

#include <QFile>

namespace quorvel::data {

namespace {
// Row ids per fetch; it also bounds the number of placeholders in one IN list.
constexpr qsizetype pageSize = 256;
// Alias for the row id that selectColumns puts in column 0, where recordFromCursor reads it by
// position.
const QString rowIdAlias = QStringLiteral("QV_ROWID");
} // namespace

Table::Table(Connection& connection, const QString& tableName) : m_connection(connection)
{
    setTableName(tableName);
}

void Table::setTableName(const QString& tableName)
{
    // The engine name is derived here and used by every query, so it cannot change under an open
    // table.
    if (isOpen())
        throw DbError(QStringLiteral("Cannot change the table name of the open table %1").arg(m_tableName));
    m_tableName = tableName;
    m_engineTableName = SqlDialect::tableNameOf(tableName);
}

void Table::setIndexFieldNames(const QString& fields)
{
    QStringList list;
    // Pieces are trimmed and upper-cased and empty ones dropped, e.g. " emp_no;;userid" gives
    // EMP_NO, USERID.
    for (const QString& field : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << field.trimmed().toUpper();
    m_indexFields = list;
    // While closed, open() checks the fields; while open, the id list is marked stale so the next
    // move rebuilds it in the new order.
    if (isOpen()) {
        for (const QString& field : m_indexFields) {
            if (!hasField(field))
                throw DbError(QStringLiteral("Field %1 not found in table %2").arg(field, m_tableName));
        }
        m_orderValid = false;
        m_position = -1;
    }
}

void Table::open()
{
    if (isOpen())
        return;
    DatabaseEngine& engine = m_connection.engine();
    if (m_engineTableName.isEmpty())
        throw DbError(QStringLiteral("No table name is set"));
    m_fieldNames = engine.columns(m_engineTableName);
    for (const QString& field : m_indexFields) {
        if (!m_fieldNames.contains(field, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("Field %1 not found in table %2").arg(field, m_tableName));
    }
    // The state must be Browse before first(), which refuses to move otherwise.
    m_state = State::Browse;
    first();
}

void Table::close()
{
    m_state = State::Inactive;
    m_eof = true;
    m_currentRowId = -1;
    m_current = Record();
    m_editBuffer = Record();
    m_order.clear();
    // Releases the id list's memory rather than only emptying it.
    m_order.shrink_to_fit();
    m_orderValid = false;
    m_position = -1;
    m_page.clear();
}

void Table::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("Table %1 is not open").arg(m_tableName));
}

void Table::requireBrowse(const char* operation) const
{
    requireOpen();
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("Cannot %1 table %2 while a row is being edited")
                          .arg(QLatin1String(operation), m_tableName));
}

QString Table::selectColumns() const
{
    const DatabaseEngine& engine = m_connection.engine();
    // On SQLite this gives "rowid AS QV_ROWID, *": the row id first, then every column.
    return engine.rowIdColumn() + QStringLiteral(" AS ") + rowIdAlias + QStringLiteral(", *");
}

QString Table::orderByClause() const
{
    const DatabaseEngine& engine = m_connection.engine();
    QStringList terms;
    for (const QString& field : m_indexFields)
        terms << engine.quoteIdentifier(field);
    // The row id closes the order, so rows with equal index values keep one fixed order, and with
    // no index fields the order is by row id alone.
    terms << engine.rowIdColumn();
    return QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
}

void Table::rebuildOrder()
{
    DatabaseEngine& engine = m_connection.engine();
    // Every row id of the table is read, unfiltered; the filter is applied row by row during the
    // walk.
    m_order.clear();
    auto cursor = engine.select(QStringLiteral("SELECT ") + engine.rowIdColumn() + QStringLiteral(" FROM ") +
                                engine.quoteIdentifier(m_engineTableName) + orderByClause());
    while (cursor->next())
        m_order.push_back(cursor->value(0).toLongLong());
    m_orderValid = true;
    m_position = -1;
    // The cached rows and the position belong to the old list.
    m_page.clear();
}

qsizetype Table::positionOf(qint64 rowId)
{
    if (!m_orderValid)
        rebuildOrder();
    // A linear search; -1 means the row is no longer in the table.
    for (qsizetype i = 0; i < qsizetype(m_order.size()); ++i) {
        if (m_order[size_t(i)] == rowId)
            return i;
    }
    return -1;
}

Record Table::recordFromCursor(ResultCursor& cursor, qint64* rowId) const
{
    QStringList names;
    QList<QVariant> values;
    names.reserve(m_fieldNames.size());
    values.reserve(m_fieldNames.size());
    // Column 0 is the row id; the engine's own row id column may appear again among the fields.
    for (int i = 1; i < cursor.columnCount(); ++i) {
        const QString name = cursor.columnName(i).toUpper();
        if (name == QLatin1String("ROWID"))
            continue;
        names << name;
        values << cursor.value(i);
    }
    if (rowId)
        *rowId = cursor.value(0).toLongLong();
    return Record(names, values);
}

void Table::fetchPage(qsizetype position)
{
    DatabaseEngine& engine = m_connection.engine();
    m_page.clear();
    // A page starts at the wanted position, e.g. position 300 of 400 ids fetches positions 300 to
    // 399.
    const qsizetype end = std::min(position + pageSize, qsizetype(m_order.size()));
    QStringList marks;
    QList<QVariant> ids;
    for (qsizetype i = position; i < end; ++i) {
        ids << QVariant(m_order[size_t(i)]);
        // Placeholders are numbered from 1 in step with the ids, e.g. ?1,?2,?3 on SQLite.
        marks << engine.placeholder(int(ids.size()));
    }
    if (ids.isEmpty())
        return;
    auto cursor = engine.select(QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ") +
                                    engine.quoteIdentifier(m_engineTableName) + QStringLiteral(" WHERE ") +
                                    engine.rowIdColumn() + QStringLiteral(" IN (") +
                                    marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                ids);
    while (cursor->next()) {
        qint64 rowId = -1;
        Record record = recordFromCursor(*cursor, &rowId);
        // Keyed by row id, so the order in which the engine returns rows does not matter; a row
        // deleted since the list was built is simply absent.
        m_page.insert(rowId, std::move(record));
    }
}

// Loads the row at a position of the order; false when it has gone (deleted by someone else).
bool Table::loadPosition(qsizetype position)
{
    // The position must lie inside m_order; every caller loops below its size.
    const qint64 rowId = m_order[size_t(position)];
    auto it = m_page.find(rowId);
    if (it == m_page.end()) {
        // A miss fetches the page beginning here, which replaces the whole cache.
        fetchPage(position);
        it = m_page.find(rowId);
        if (it == m_page.end())
            return false;
    }
    m_current = *it;
    m_currentRowId = rowId;
    m_position = position;
    return true;
}

bool Table::passesFilter(const Record& record) const
{
    return !m_filtered || !m_filter || m_filter(record);
}

void Table::setEmptyCurrent()
{
    m_currentRowId = -1;
    // Every field is present with an invalid QVariant as its value.
    m_current = Record(m_fieldNames, QList<QVariant>(m_fieldNames.size()));
}

void Table::setCurrent(qint64 rowId, Record record)
{
    m_currentRowId = rowId;
    m_current = std::move(record);
    m_eof = false;
    // The row was found by a query, not by position, so next() must look it up in the id list
    // first.
    m_position = -1;
}

void Table::first()
{
    requireBrowse("move in");
    // Always rebuilt, so each walk sees rows appended or deleted since the last one.
    rebuildOrder();
    for (qsizetype i = 0; i < qsizetype(m_order.size()); ++i) {
        // When every row has vanished or is filtered out, the walk ends at eof with an empty
        // current row.
        if (loadPosition(i) && passesFilter(m_current)) {
            m_eof = false;
            return;
        }
    }
    m_eof = true;
    setEmptyCurrent();
}

void Table::next()
{
    requireBrowse("move in");
    if (m_eof)
        return;
    // The position is trusted only while it still points at the current row; otherwise it is
    // looked up again, and a current row that is gone ends the walk.
    if (!m_orderValid || m_position < 0 || m_position >= qsizetype(m_order.size()) ||
        m_order[size_t(m_position)] != m_currentRowId) {
        m_position = positionOf(m_currentRowId);
        if (m_position < 0) {
            m_eof = true;
            return;
        }
    }
    // loadPosition replaces m_current even for rows the filter then rejects, so the last accepted
    // row is kept for the end.
    const Record last = m_current;
    const qint64 lastRowId = m_currentRowId;
    for (qsizetype i = m_position + 1; i < qsizetype(m_order.size()); ++i) {
        if (loadPosition(i) && passesFilter(m_current))
            return;
    }
    // At the end the last row stays current, as the payroll client leaves it.
    m_current = last;
    m_currentRowId = lastRowId;
    m_eof = true;
}

bool Table::isEmpty()
{
    requireOpen();
    // Running off the end with next() keeps the last row current, so only a first() that found
    // nothing makes this true.
    return m_currentRowId < 0 && m_eof;
}

bool Table::moveToFirstMatch(const QString& where, const QList<QVariant>& params)
{
    DatabaseEngine& engine = m_connection.engine();
    // The where text is used as given, its placeholders numbered from 1; with no match nothing
    // changes, m_eof included.
    auto cursor = engine.select(QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ") +
                                    engine.quoteIdentifier(m_engineTableName) + QStringLiteral(" WHERE ") +
                                    where + orderByClause(),
                                params);
    while (cursor->next()) {
        qint64 rowId = -1;
        Record record = recordFromCursor(*cursor, &rowId);
        if (passesFilter(record)) {
            setCurrent(rowId, std::move(record));
            return true;
        }
    }
    return false;
}

bool Table::findKey(const QList<QVariant>& keyValues)
{
    requireBrowse("search");
    // With index EMP_NO;USERID and one value, only EMP_NO is compared, and among the matches the
    // one first in USERID order wins.
    if (keyValues.isEmpty() || keyValues.size() > m_indexFields.size())
        throw DbError(QStringLiteral("Table %1: %2 key values given for the index %3")
                          .arg(m_tableName)
                          .arg(keyValues.size())
                          .arg(m_indexFields.join(QLatin1Char(';'))));
    const DatabaseEngine& engine = m_connection.engine();
    QStringList terms;
    for (int i = 0; i < keyValues.size(); ++i)
        terms << engine.quoteIdentifier(m_indexFields[i]) + QLatin1Char('=') + engine.placeholder(i + 1);
    return moveToFirstMatch(terms.join(QStringLiteral(" AND ")), keyValues);
}

bool Table::locate(const QString& field, const QVariant& value)
{
    requireBrowse("search");
    if (!hasField(field))
        throw DbError(QStringLiteral("Field %1 not found in table %2").arg(field, m_tableName));
    const DatabaseEngine& engine = m_connection.engine();
    return moveToFirstMatch(engine.quoteIdentifier(field) + QLatin1Char('=') + engine.placeholder(1),
                            {value});
}

void Table::edit()
{
    requireOpen();
    // Calling edit() again while editing keeps the pending changes.
    if (m_state != State::Browse)
        return;
    if (m_readOnly)
        throw DbError(QStringLiteral("Table %1 is read-only").arg(m_tableName));
    if (m_currentRowId < 0)
        throw DbError(QStringLiteral("Table %1 has no current row to edit").arg(m_tableName));
    m_editBuffer = m_current;
    m_changedFields.clear();
    m_state = State::Edit;
}

void Table::append()
{
    requireOpen();
    if (m_readOnly)
        throw DbError(QStringLiteral("Table %1 is read-only").arg(m_tableName));
    // A pending edit or insert is dropped, not posted.
    if (m_state != State::Browse)
        cancel();
    m_editBuffer = Record(m_fieldNames, QList<QVariant>(m_fieldNames.size()));
    m_changedFields.clear();
    m_state = State::Insert;
}

void Table::setValue(const QString& field, const QVariant& value)
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Table %1 is not in edit or insert mode").arg(m_tableName));
    const int index = m_editBuffer.indexOf(field);
    if (index < 0)
        throw DbError(QStringLiteral("Field %1 not found in table %2").arg(field, m_tableName));
    // The buffer's own spelling of the name is stored, so each field appears once in
    // m_changedFields and post() uses that name.
    const QString name = m_editBuffer.fieldNames()[index];
    m_editBuffer.setValue(name, value);
    if (!m_changedFields.contains(name))
        m_changedFields << name;
}

void Table::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    DatabaseEngine& engine = m_connection.engine();
    qint64 rowId = m_currentRowId;
    if (m_state == State::Insert) {
        QList<QVariant> values;
        for (const QString& field : m_changedFields)
            values << m_editBuffer.value(field);
        // Only the changed fields are sent; the returned row id is what the read-back below looks
        // for.
        rowId = engine.insert(m_engineTableName, m_changedFields, values);
        m_orderValid = false;
    } else if (!m_changedFields.isEmpty()) {
        QStringList assignments;
        QList<QVariant> values;
        for (const QString& field : m_changedFields) {
            values << m_editBuffer.value(field);
            assignments << engine.quoteIdentifier(field) + QLatin1Char('=') +
                               engine.placeholder(int(values.size()));
        }
        // The row id goes last, e.g. two changed fields give SET A=?1,B=?2 WHERE rowid=?3.
        values << QVariant(m_currentRowId);
        engine.execute(QStringLiteral("UPDATE ") + engine.quoteIdentifier(m_engineTableName) +
                           QStringLiteral(" SET ") + assignments.join(QLatin1Char(',')) +
                           QStringLiteral(" WHERE ") + engine.rowIdColumn() + QLatin1Char('=') +
                           engine.placeholder(int(values.size())),
                       values);
        // Only a changed index field can move the row in the order.
        for (const QString& field : m_changedFields) {
            if (m_indexFields.contains(field, Qt::CaseInsensitive))
                m_orderValid = false;
        }
    }
    m_state = State::Browse;
    m_changedFields.clear();
    m_editBuffer = Record();
    // Cached rows may still hold the old values.
    m_page.clear();

    // Re-read the row so that it holds what the engine stored (types, defaults).
    const bool filtered = m_filtered;
    // With filtering off, a row written with values the filter rejects still becomes current.
    m_filtered = false;
    const bool found =
        moveToFirstMatch(engine.rowIdColumn() + QLatin1Char('=') + engine.placeholder(1), {QVariant(rowId)});
    m_filtered = filtered;
    if (!found)
        throw DbError(
            QStringLiteral("The row just written to table %1 cannot be read back").arg(m_tableName));
}

void Table::cancel()
{
    // Nothing is undone in the engine, since changes reach it only in post(), and the current row
    // was never touched.
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_editBuffer = Record();
        m_changedFields.clear();
    }
}

bool Table::hasField(const QString& name) const
{
    return m_fieldNames.contains(name, Qt::CaseInsensitive);
}

const Record& Table::record() const
{
    requireOpen();
    // While editing, field reads and saveBlobToFile see the values not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_editBuffer;
    return m_current;
}

void Table::saveBlobToFile(const QString& field, const QString& filePath) const
{
    const QByteArray bytes = record().asBytes(field);
    QFile file(filePath);
    // A short write counts as a failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(filePath, file.errorString()));
}

void Table::enableEncryption(const QString& password)
{
    m_connection.checkTablePassword(m_tableName, password);
}

void Table::setRowFilter(RowFilter filter)
{
    // Neither this nor setFiltered moves the table; they take effect on the next move or search.
    m_filter = std::move(filter);
}

void Table::setFiltered(bool filtered)
{
    m_filtered = filtered;
}

Table::Bookmark Table::bookmark() const
{
    requireOpen();
    // With no current row this gives an invalid bookmark (row id -1).
    return Bookmark{m_currentRowId};
}

bool Table::gotoBookmark(const Bookmark& bookmark)
{
    requireBrowse("move in");
    if (!bookmark.isValid())
        return false;
    const DatabaseEngine& engine = m_connection.engine();
    const bool filtered = m_filtered;
    // With filtering off, a bookmarked row that the filter now rejects is still reached.
    m_filtered = false;
    const bool found = moveToFirstMatch(engine.rowIdColumn() + QLatin1Char('=') + engine.placeholder(1),
                                        {QVariant(bookmark.rowId)});
    m_filtered = filtered;
    return found;
}

} // namespace quorvel::data
