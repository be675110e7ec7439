/*
 * Holds a list of property sets as table rows, sorts them in place and hands them out in batches
 * projected onto the chosen columns. queryRows advances a cursor that sortTable resets to the
 * start.
 */
#include "transport/mapi/session/MapiTable.h"

#include <algorithm>

namespace quorvel::transport::mapi {

namespace {

// -1, 0, 1 for two values of one column; an error value (a missing property) sorts before any value.
int compareValues(const PropertyValue& a, const PropertyValue& b)
{
    // Two errors tie; otherwise the error side is the smaller, so in a descending sort the missing
    // values end up last.
    if (a.isError() || b.isError())
        return a.isError() == b.isError() ? 0 : (a.isError() ? -1 : 1);
    switch (propertyType(a.tag())) {
    case PT_SYSTIME: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case PT_UNICODE:
    case PT_STRING8:
        // Case-insensitive, so "apple" comes before "Banana".
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    case PT_BOOLEAN:
        return int(a.toBool()) - int(b.toBool());
    case PT_BINARY:
        return a.toBinary() < b.toBinary() ? -1 : (b.toBinary() < a.toBinary() ? 1 : 0);
    default:
        return a.toInt() < b.toInt() ? -1 : (b.toInt() < a.toInt() ? 1 : 0);
    }
}

} // namespace

MapiTable::MapiTable(QList<PropertySet> rows) : m_rows(std::move(rows)) {}

void MapiTable::setColumns(const QList<PropertyTag>& columns)
{
    m_columns = columns;
}

void MapiTable::sortTable(PropertyTag key, bool descending)
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [key, descending](const PropertySet& a, const PropertySet& b) {
                         const int order = compareValues(a.get(key), b.get(key));
                         return descending ? order > 0 : order < 0;
                     });
    // A sort restarts reading from the first row, even after earlier batches were taken.
    m_cursor = 0;
}

QList<MapiTable::Row> MapiTable::queryRows(int count)
{
    QList<Row> batch;
    // A count of zero or less gives an empty batch; each row is projected onto m_columns in their
    // order.
    while (count-- > 0 && m_cursor < m_rows.size())
        batch.append(m_rows.at(m_cursor++).get(m_columns));
    return batch;
}

} // namespace quorvel::transport::mapi
