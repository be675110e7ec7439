#pragma once

#include <QString>

namespace quorvel::data {

class Table;

// One condition row of a preset query definition (QUERY.ADT, PQUERY.ADT or CQUERY), read as stored.
struct PresetQueryRow {
    // The table's current row; position counts the rows of its code from 1, which is how a row of the
    // user tables (they have no ID) is named in error texts.
    static PresetQueryRow read(const Table& table, int position);

    QString table;
    QString code;
    QString id; // empty for the tables without ID
    int position = 0;
    QString field;
    QString op;
    QString value;
    QString type;
    QString status;
    QString status2;
    QString relation;

    // "row ID 3", or "row 2" for the tables without ID: how error texts name the row.
    QString label() const;
};

} // namespace quorvel::data
