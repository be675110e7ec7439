#pragma once

#include <QString>

namespace quorvel::data {

struct PresetQueryRow;

// The definition rows are data that other people maintain, yet their texts are pasted into SQL. These
// checks make sure a stored text can only ever fill its own slot of a condition: anything that could
// carry further SQL is refused with an error naming the query, the row and the column, before any
// statement is built or run.
class PresetQueryRowCheck {
public:
    // The texts every condition inserts bare: Field, op, status, status2 and relation.
    static void checkTexts(const PresetQueryRow& row);
    // The value of a condition that inserts it bare as a number; returned as stored.
    static const QString& number(const PresetQueryRow& row);
    // Characters copied from the value for a year, month or day comparison; returned as given.
    static const QString& digits(const PresetQueryRow& row, const QString& copy);
    // A text that goes between single quotation marks, with its own quotation marks doubled.
    static QString escapeQuotes(const QString& text);

    // Refuses the definition with the query, the row and the column named, and why.
    [[noreturn]] static void reject(const PresetQueryRow& row, const char* column, const QString& text,
                                    const char* reason);
};

} // namespace quorvel::data
