#pragma once

#include "transport/mapi/MapiCodes.h"
#include "transport/mapi/MapiError.h"

#include <QList>
#include <QString>

namespace quorvel::transport::mapi {

// The text the windows show for a failed call of the layer: what the failing object said about it, the
// code's symbolic name and its number, in the words and layout operators and their documentation know.
class MapiErrorText {
public:
    struct Name {
        HResult code;
        const char* name;
    };

    // The (code, name) pairs in the order they are searched: several names share a code, and the first
    // one listed is the one shown.
    static const QList<Name>& table();

    // The first name listed for the code, or "$" and the code in eight upper-case hexadecimal digits.
    static QString name(HResult code);

    // Lines end in CR LF:
    //   Component: <component>          when info names one
    //   <text>                          when info has one
    //   LowLevelError: <system message> when info has a low-level code and a context
    //   (empty line)
    //   <name of code>
    //   Error ID: $<code in hex, no leading zeros>
    // Without info only the last two lines.
    static QString format(const MapiErrorInfo* info, HResult code);
};

} // namespace quorvel::transport::mapi
