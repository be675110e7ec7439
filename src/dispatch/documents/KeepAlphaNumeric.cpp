#include "dispatch/documents/KeepAlphaNumeric.h"

namespace quorvel::dispatch {

QString KeepAlphaNumeric(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Only ASCII counts: letters of other scripts would not survive the file systems and mail
        // headers these texts end up in.
        if ((code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z') ||
            (code >= u'a' && code <= u'z'))
            kept.append(c);
    }
    return kept;
}

} // namespace quorvel::dispatch
