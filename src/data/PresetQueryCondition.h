#pragma once

#include <QString>

namespace quorvel::data {

struct PresetQueryRow;

// The SQL text of one definition row: its condition with its status texts around it and its relation
// after it, ready to be joined to the texts of the rows before and after. Refuses rows whose texts
// could change the statement (see PresetQueryRowCheck).
class PresetQueryCondition {
public:
    // The row's Field must not be empty: such rows contribute nothing and are skipped by the caller.
    static QString text(const PresetQueryRow& row);

    // Fields that live in the service table EMPSERV: numbers go in bare, codes in quotes.
    static bool isServiceNumber(const QString& field);
    static bool isServiceCode(const QString& field);
};

} // namespace quorvel::data
