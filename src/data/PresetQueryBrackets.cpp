/*
 * Counts the brackets of one query's rows in the order they are appended: each ( raises m_depth
 * and each ) lowers it. A close that takes the depth below zero is refused at once, and finish
 * refuses any depth still above zero.
 */
#include "data/PresetQueryBrackets.h"

#include "data/PresetQueryRowCheck.h"

namespace quorvel::data {

void PresetQueryBrackets::add(const PresetQueryRow& row)
{
    count(row, "status", row.status);
    count(row, "status2", row.status2);
}

void PresetQueryBrackets::count(const PresetQueryRow& row, const char* column, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('(')) {
            // Only a bracket opened at depth 0 is recorded, so finish names the row and column of
            // the outermost bracket still open.
            if (m_depth++ == 0)
                m_outermostOpen = Opening{row, column};
        } else if (c == QLatin1Char(')')) {
            if (--m_depth < 0)
                PresetQueryRowCheck::reject(
                    row, column, text,
                    "which closes a bracket that no earlier row of the query opened; the query's brackets "
                    "must balance within the query");
        }
    }
}

void PresetQueryBrackets::finish() const
{
    if (m_depth == 0)
        return;
    const PresetQueryRow& row = m_outermostOpen->row;
    const char* column = m_outermostOpen->column;
    PresetQueryRowCheck::reject(
        row, column, qstrcmp(column, "status") == 0 ? row.status : row.status2,
        "which opens a bracket that no later row of the query closes; the query's brackets must balance "
        "within the query");
}

} // namespace quorvel::data
