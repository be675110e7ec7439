#pragma once

#include "data/PresetQueryRow.h"

#include <optional>

namespace quorvel::data {

// Keeps the brackets of one preset query inside the query. The conditions are wrapped in " AND (" ... ")"
// and appended after the statement's own conditions; a row that closes more brackets than the rows
// before it opened would close that wrapper and turn the query's OR into an OR over the whole statement
// (user, period, cycle and join conditions included). Such a definition, or one that leaves a bracket
// open, is refused with the query, the row and the column named, before any statement is built.
class PresetQueryBrackets {
public:
    // Counts the brackets of a row that contributes to the clause (its Field is not empty), status
    // before status2, in the order the rows are appended.
    void add(const PresetQueryRow& row);
    // Called after the query's last row: refuses a bracket that is still open.
    void finish() const;

private:
    void count(const PresetQueryRow& row, const char* column, const QString& text);

    int m_depth = 0;
    // Where the outermost bracket still open was opened: named when nothing closes it.
    struct Opening {
        PresetQueryRow row;
        const char* column;
    };
    std::optional<Opening> m_outermostOpen;
};

} // namespace quorvel::data
