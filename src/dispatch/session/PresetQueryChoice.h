#pragma once

#include <QString>

namespace quorvel::dispatch {

// One entry of the query choosers: a preset query's code and the description that tells a clerk what
// it selects.
struct PresetQueryChoice {
    QString code;
    QString description;

    // What the chooser shows: "HQ: Head office (ACC, HR) hired since 15/03/2015", or the code alone.
    QString label() const { return description.isEmpty() ? code : code + QStringLiteral(": ") + description; }
};

} // namespace quorvel::dispatch
