/*
 * Keeps only characters above code 30, dropping tabs, CR and LF.
 */
#include "dispatch/templates/StripControlChars.h"

namespace quorvel::dispatch {

QString StripControlChars(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 30)
            kept.append(c);
    }
    return kept;
}

} // namespace quorvel::dispatch
