/*
 * Runs payroll-dialect statements on the connection's engine. The text is translated for the
 * engine's kind and cached, and named parameters are bound from m_params in the order the
 * translation lists them. open gets a cursor and reads the first row into m_current, keeping only
 * the columns chosen through setFieldsToRead. setSql, open and execSql drop any open cursor first,
 * and engine errors are thrown again carrying the statement as written.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"

namespace quorvel::data {

Query::Query(Connection& connection) : m_connection(connection) {}

Query::~Query() = default;

void Query::setSql(const QStringList& lines)
{
    close();
    m_lines = lines;
}

QString Query::sqlText() const
{
    return m_lines.join(QStringLiteral("\r\n"));
}

void Query::setParam(const QString& name, const QString& value)
{
    m_params.insert(name.toLower(), value);
}

Query::Prepared Query::translated() const
{
    const QString text = sqlText();
    // A blank text is refused here, before translation or any engine call.
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("The statement is empty"));
    const TranslatedStatement& statement = translation(text);
    Prepared prepared{statement.sql, {}};
    for (const QString& name : statement.parameters) {
        const auto it = m_params.constFind(name);
        // Every parameter the statement names needs a value; values the statement does not name
        // are ignored.
        if (it == m_params.constEnd())
            throw DbError(QStringLiteral("Parameter %1 has no value").arg(name), text);
        prepared.values << QVariant(*it);
    }
    return prepared;
}

const TranslatedStatement& Query::translation(const QString& text) const
{
    const EngineKind engine = m_connection.engine().kind();
    if (!m_translation || m_translation->engine != engine || m_translation->text != text)
        m_translation = Translation{text, engine, SqlDialect(engine).translate(text)};
    return m_translation->statement;
}

void Query::setFieldsToRead(const QStringList& names)
{
    m_fieldsToRead.clear();
    for (const QString& name : names)
        m_fieldsToRead << name.toLower();
}

void Query::prepare()
{
    translated();
}

void Query::open()
{
    close();
    const Prepared prepared = translated();
    // Errors from translated() pass through unchanged; only errors raised inside this block are
    // wrapped again.
    try {
        m_cursor = m_connection.engine().select(prepared.sql, prepared.values);
        m_readColumns.clear();
        for (int i = 0; i < m_cursor->columnCount(); ++i) {
            // Column positions are worked out once here; each readRow then copies only these.
            if (m_fieldsToRead.isEmpty() || m_fieldsToRead.contains(m_cursor->columnName(i).toLower()))
                m_readColumns << i;
        }
        readRow();
    } catch (const DbError& e) {
        m_cursor.reset();
        // The operator sees the statement as it was written, not the engine's rewrite of it.
        throw DbError(e.message(), sqlText());
    }
    // Set after the first read, so first() does not run the statement again until next() has moved
    // on.
    m_atFirstRow = true;
}

void Query::close()
{
    m_cursor.reset();
    m_current = Record();
    m_eof = true;
    m_atFirstRow = false;
}

qint64 Query::execSql()
{
    close();
    const Prepared prepared = translated();
    try {
        return m_connection.engine().execute(prepared.sql, prepared.values);
    } catch (const DbError& e) {
        throw DbError(e.message(), sqlText());
    }
}

void Query::readRow()
{
    if (!m_cursor->next()) {
        m_eof = true;
        // An empty current record gets the read columns' names with null values, so hasField and
        // fieldNames still answer for a statement that returned no rows. After rows have been
        // read, the last row stays current.
        if (m_current.isEmpty()) {
            QStringList names;
            for (int i : std::as_const(m_readColumns))
                names << m_cursor->columnName(i);
            m_current = Record(names, QList<QVariant>(names.size()));
        }
        return;
    }
    QStringList names;
    QList<QVariant> values;
    for (int i : std::as_const(m_readColumns)) {
        names << m_cursor->columnName(i);
        values << m_cursor->value(i);
    }
    m_current = Record(names, values);
    m_eof = false;
}

void Query::first()
{
    if (!isOpen())
        throw DbError(QStringLiteral("The query is not open"), sqlText());
    // Runs the whole statement again, because the cursor only reads forward.
    if (!m_atFirstRow)
        open();
}

void Query::next()
{
    if (!isOpen())
        throw DbError(QStringLiteral("The query is not open"), sqlText());
    // At the end next does nothing, so a loop that tests eof cannot read past the last row.
    if (m_eof)
        return;
    m_atFirstRow = false;
    try {
        readRow();
    } catch (const DbError& e) {
        throw DbError(e.message(), sqlText());
    }
}

const Record& Query::record() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("The query is not open"), sqlText());
    return m_current;
}

void Query::setTablePassword(const QString& table, const QString& password)
{
    m_connection.checkTablePassword(table, password);
}

} // namespace quorvel::data
