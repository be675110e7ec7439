#pragma once

#include "data/DisplayUpdates.h"
#include "data/Record.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <memory>
#include <optional>

namespace quorvel::data {

class Connection;
class ResultCursor;

// A statement of the payroll dialect on a connection: its text is a list of lines joined with CR LF,
// its parameters are named and always passed as text. Rows are read forward, one at a time.
class Query {
public:
    explicit Query(Connection& connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QStringList& lines);
    QString sqlText() const;

    // Parameter values stay set when the statement text is replaced. A name is case-insensitive.
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const { return m_params.value(name.toLower()); }

    // Rows then carry only these columns (case-insensitive); empty = every column. Columns left out are
    // never fetched from the engine, which keeps wide text and stored documents out of long row walks.
    void setFieldsToRead(const QStringList& names);

    // Checks the statement and its parameters without running it.
    void prepare();
    // Runs a statement with rows and moves to the first row.
    void open();
    void close();
    bool isOpen() const { return m_cursor != nullptr; }
    // Runs a statement without rows; returns the number of rows changed.
    qint64 execSql();

    // Moves back to the first row (runs the statement again when it has moved on).
    void first();
    void next();
    bool eof() const { return m_eof; }

    const Record& record() const;
    bool hasField(const QString& name) const { return m_current.hasField(name); }
    QStringList fieldNames() const { return m_current.fieldNames(); }
    QString asString(const QString& field) const { return record().asString(field); }
    qint64 asInteger(const QString& field) const { return record().asInteger(field); }
    double asNumber(const QString& field) const { return record().asNumber(field); }
    bool asBoolean(const QString& field) const { return record().asBoolean(field); }
    QDate asDate(const QString& field) const { return record().asDate(field); }

    // The statement's use of an encrypted table: checks that the connection holds that password.
    void setTablePassword(const QString& table, const QString& password);

    DisplayUpdates& displayUpdates() { return m_displayUpdates; }

private:
    struct Prepared {
        QString sql;
        QList<QVariant> values;
    };
    Prepared translated() const;
    const TranslatedStatement& translation(const QString& text) const;
    void readRow();

    Connection& m_connection;
    QStringList m_lines;
    QHash<QString, QString> m_params;
    QStringList m_fieldsToRead; // lower case
    QList<int> m_readColumns;   // cursor columns in the rows, worked out at open
    std::unique_ptr<ResultCursor> m_cursor;
    Record m_current;
    bool m_eof = true;
    bool m_atFirstRow = false;
    DisplayUpdates m_displayUpdates;
    // The last text translated, for the engine it was translated for: a query opened again and again (once
    // per employee) is translated once.
    struct Translation {
        QString text;
        EngineKind engine;
        TranslatedStatement statement;
    };
    mutable std::optional<Translation> m_translation;
};

} // namespace quorvel::data
