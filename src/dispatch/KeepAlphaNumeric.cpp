/*
 * Keeps each UTF-16 code unit in the ASCII ranges 0-9, A-Z or a-z and drops all others, accented
 * letters included.
 */
#include "dispatch/KeepAlphaNumeric.h"

namespace quorvel::dispatch {

QString KeepAlphaNumeric(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
            kept.append(c);
        }
    }
    return kept;
}

} // namespace quorvel::dispatch
