#pragma once

#include "data/DisplayUpdates.h"
#include "data/Record.h"

#include <QHash>
#include <functional>
#include <vector>

namespace quorvel::data {

class Connection;

// A payroll table walked row by row in the order of an index, the way the payroll client's table
// handles work: first/next/eof, find on the leading fields of the order, edit/append/post.
//
// Rows stream: the table keeps the row ids of its order and fetches rows in small pages, so a walk
// over 100,000 employees holds a few hundred rows at a time. Rows changed during a walk are seen with
// their new values; a row appended during a walk joins the order the next time it is needed.
class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using RowFilter = std::function<bool(const Record&)>;

    struct Bookmark {
        qint64 rowId = -1;
        bool isValid() const { return rowId >= 0; }
        friend bool operator==(const Bookmark&, const Bookmark&) = default;
    };

    explicit Table(Connection& connection, const QString& tableName = {});
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // "EMPLOYEE.ADT", "employee.adt" and "employee" all name table EMPLOYEE.
    void setTableName(const QString& tableName);
    const QString& tableName() const { return m_tableName; }
    // Index order as a list of fields separated by ";", e.g. "EMP_NO;USERID"; empty = insertion order.
    void setIndexFieldNames(const QString& fields);
    const QStringList& indexFields() const { return m_indexFields; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Opening positions on the first row. Opening a missing table raises the engine's error.
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    void first();
    void next();
    bool eof() const { return m_eof; }
    // The rows a walk from first() meets at most: the table's rows as of the last first(), a row filter
    // not applied. For a count of progress, not of the table now.
    qsizetype orderedRowCount() const { return qsizetype(m_order.size()); }
    // True when the table (as filtered) has no rows: after first() it is at eof.
    bool isEmpty();

    // Exact match on the leading fields of the index order. Not found leaves the current row as it was.
    bool findKey(const QList<QVariant>& keyValues);
    // First row in index order whose field equals the value.
    bool locate(const QString& field, const QVariant& value);

    void edit();
    void append();
    void post();
    void cancel();

    bool hasField(const QString& name) const;
    QStringList fieldNames() const { return m_fieldNames; }
    // The current row; in edit or insert state the row being edited.
    const Record& record() const;
    QString asString(const QString& field) const { return record().asString(field); }
    qint64 asInteger(const QString& field) const { return record().asInteger(field); }
    double asNumber(const QString& field) const { return record().asNumber(field); }
    bool asBoolean(const QString& field) const { return record().asBoolean(field); }
    QDate asDate(const QString& field) const { return record().asDate(field); }
    bool isNull(const QString& field) const { return record().isNull(field); }
    // Needs edit or insert state.
    void setValue(const QString& field, const QVariant& value);

    // Writes a blob field of the current row to a file (an empty field gives an empty file).
    void saveBlobToFile(const QString& field, const QString& filePath) const;

    // Encryption is per database file; this checks that the connection holds the password.
    void enableEncryption(const QString& password);

    // A per-row predicate applied while filtering is on (first, next, findKey, locate skip other rows).
    void setRowFilter(RowFilter filter);
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }

    Bookmark bookmark() const;
    // Returns false (and stays) when the row no longer exists.
    bool gotoBookmark(const Bookmark& bookmark);

    DisplayUpdates& displayUpdates() { return m_displayUpdates; }

private:
    void requireOpen() const;
    void requireBrowse(const char* operation) const;
    QString selectColumns() const;
    QString orderByClause() const;
    void rebuildOrder();
    qsizetype positionOf(qint64 rowId);
    bool loadPosition(qsizetype position);
    void fetchPage(qsizetype position);
    Record recordFromCursor(class ResultCursor& cursor, qint64* rowId) const;
    bool passesFilter(const Record& record) const;
    bool moveToFirstMatch(const QString& where, const QList<QVariant>& params);
    void setCurrent(qint64 rowId, Record record);
    void setEmptyCurrent();

    Connection& m_connection;
    QString m_tableName;
    QString m_engineTableName;
    QStringList m_indexFields;
    QStringList m_fieldNames;
    bool m_readOnly = false;

    State m_state = State::Inactive;
    bool m_eof = true;
    qint64 m_currentRowId = -1;
    Record m_current;
    Record m_editBuffer;
    QStringList m_changedFields;

    std::vector<qint64> m_order;
    bool m_orderValid = false;
    qsizetype m_position = -1; // index into m_order, -1 when not known
    QHash<qint64, Record> m_page;

    RowFilter m_filter;
    bool m_filtered = false;
    DisplayUpdates m_displayUpdates;
};

} // namespace quorvel::data
