#pragma once

#include <QStringList>

namespace quorvel::transport {

// Reads the address fields of a message: bare addresses ("name@example.com"), several of them separated
// by ";" or ",". Each address is read by GMime's address parser, and is taken only when it reads back as
// exactly itself: display names, angle brackets, comments, blanks or line breaks inside an address,
// non-ASCII text and host names that are not host names are refused rather than guessed at, since the
// text ends up in SMTP commands and headers.
class MailAddressList {
public:
    // The addresses of the field in their order, trimmed, empty entries dropped. Throws QuorvelError
    // naming the first malformed address, or saying that there is none.
    static QStringList parse(const QString& field, const QString& role);

    static bool isValidAddress(const QString& address);
};

} // namespace quorvel::transport
