#pragma once

#include <QString>

namespace quorvel::dispatch {

// The text without the characters of code 30 or less. Code 31 stays: subjects have always been cleaned
// this way, and a unit separator in a subject is harmless.
QString StripControlChars(const QString& text);

} // namespace quorvel::dispatch
