/*
 * Copies the current row of a definition table into a PresetQueryRow and names that row for error
 * texts.
 */
#include "data/PresetQueryRow.h"

#include "data/Table.h"

namespace quorvel::data {

PresetQueryRow PresetQueryRow::read(const Table& table, int position)
{
    PresetQueryRow row;
    row.table = table.tableName();
    row.code = table.asString(QStringLiteral("CODE"));
    // The user tables have no ID column, so id stays empty there and label falls back to the
    // position.
    if (table.hasField(QStringLiteral("ID")))
        row.id = table.asString(QStringLiteral("ID"));
    row.position = position;
    row.field = table.asString(QStringLiteral("FIELD"));
    row.op = table.asString(QStringLiteral("OP"));
    row.value = table.asString(QStringLiteral("VALUE"));
    row.type = table.asString(QStringLiteral("TYPE"));
    row.status = table.asString(QStringLiteral("STATUS"));
    row.status2 = table.asString(QStringLiteral("STATUS2"));
    row.relation = table.asString(QStringLiteral("RELATION"));
    return row;
}

QString PresetQueryRow::label() const
{
    // Example: ID "3" gives "row ID 3"; a row without ID at position 2 gives "row 2".
    return id.isEmpty() ? QStringLiteral("row %1").arg(position) : QStringLiteral("row ID %1").arg(id);
}

} // namespace quorvel::data
