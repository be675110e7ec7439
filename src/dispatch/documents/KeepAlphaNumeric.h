#pragma once

#include <QString>

namespace quorvel::dispatch {

// The text reduced to the ASCII digits and letters, in their order. Employee numbers pass through it
// before they become parts of file names and subjects, so that "A-0017" gives "A0017".
QString KeepAlphaNumeric(const QString& text);

} // namespace quorvel::dispatch
