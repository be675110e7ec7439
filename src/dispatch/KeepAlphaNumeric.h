#pragma once

#include <QString>

namespace quorvel::dispatch {

// The text reduced to the ASCII letters and digits, in their order. File names and the subject tag use it
// so that an employee number like "A-0017" becomes "A0017".
QString KeepAlphaNumeric(const QString& text);

} // namespace quorvel::dispatch
