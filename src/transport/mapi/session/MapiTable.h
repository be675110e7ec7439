#pragma once

#include "transport/mapi/PropertySet.h"

#include <QList>

namespace quorvel::transport::mapi {

// A table of rows (folder contents, attachments, recipients): the caller chooses the columns, may sort,
// and reads the rows in batches from a cursor, as mail clients read large folders. A row that lacks a
// column gives an error value (MAPI_E_NOT_FOUND) in that column.
class MapiTable {
public:
    using Row = QList<PropertyValue>;

    explicit MapiTable(QList<PropertySet> rows = {});

    void setColumns(const QList<PropertyTag>& columns);
    const QList<PropertyTag>& columns() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }
    // Sorts on one key (a stable sort: rows with equal keys keep their order); missing values first.
    void sortTable(PropertyTag key, bool descending = false);
    // The next rows from the cursor, at most count; an empty batch at the end.
    QList<Row> queryRows(int count);

private:
    QList<PropertySet> m_rows;
    QList<PropertyTag> m_columns;
    qsizetype m_cursor = 0;
};

} // namespace quorvel::transport::mapi
