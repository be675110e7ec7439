#pragma once

#include <QString>

namespace quorvel {

// Texts written for the windows end their lines in CR LF (and a relay's replies may carry a lone CR); a
// terminal, a log file or a rich-text box wants LF alone.
inline QString withLineFeeds(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

} // namespace quorvel
