/*
 * Helpers both stores use. fail builds and throws the MapiError, and the text helpers name causes
 * and folders. folderNameLess orders subfolder listings, and headerLength finds where a message's
 * header section ends.
 */
#include "transport/mapi/store/StoreErrors.h"

#include <cstring>

namespace quorvel::transport::mapi::store {

void fail(HResult code, const QString& component, const QString& text, const QString& lowLevelText,
          qint32 lowLevelError)
{
    MapiErrorInfo info;
    info.component = component;
    info.text = text;
    info.lowLevelText = lowLevelText;
    info.lowLevelError = lowLevelError;
    throw MapiError(code, info);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString folderText(const QStringList& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("the top of the mailbox");
    return QStringLiteral("folder \"%1\"").arg(folder.join(QLatin1Char('/')));
}

bool isInbox(const QString& name)
{
    return name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0;
}

bool folderNameLess(const QString& a, const QString& b)
{
    if (isInbox(a) != isInbox(b))
        return isInbox(a);
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case fall back to an exact comparison, so the order stays strict:
    // "Archive" comes before "archive".
    return folded != 0 ? folded < 0 : a < b;
}

qsizetype headerLength(const QByteArray& message)
{
    // An empty line is a line break at the very start or right after another one.
    if (message.startsWith("\r\n"))
        return 2;
    if (message.startsWith('\n'))
        return 1;
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message[i] != '\n')
            continue;
        // A CR between two LFs still counts: in "a\n\r\nb" the blank line ends at index 3, so the
        // length is 4.
        qsizetype next = i + 1;
        if (next < message.size() && message[next] == '\r')
            ++next;
        if (next < message.size() && message[next] == '\n')
            return next + 1;
    }
    return message.size();
}

} // namespace quorvel::transport::mapi::store
