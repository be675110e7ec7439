#include "settings/ToggleScramble.h"

#include "app/QuorvelError.h"

namespace quorvel::settings {

namespace {

QString buildKey(const QString& constant)
{
    QString key;
    for (const QChar c : constant)
        key += QString::number(c.unicode());
    if (key.isEmpty())
        throw QuorvelError(QStringLiteral("The password scrambling constant must not be empty"));
    return key;
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

int hexPair(QChar high, QChar low)
{
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    return h < 0 || l < 0 ? 0 : h * 16 + l;
}

} // namespace

QString ToggleScramble(const QString& text, const QString& constant)
{
    if (text.isEmpty())
        return QString();
    const QString key = buildKey(constant);
    QString result;

    if (text.endsWith(u'$')) {
        const qsizetype pairs = (text.size() - 1) / 2;
        for (qsizetype i = 0; i < pairs; ++i) {
            const int value = hexPair(text.at(2 * i), text.at(2 * i + 1));
            result.append(QChar(char16_t(key.at(i % key.size()).unicode() ^ value)));
        }
        return result;
    }

    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = text.at(i).unicode() ^ key.at(i % key.size()).unicode();
        result += QStringLiteral("%1").arg(code, 2, 16, QChar(u'0')).toUpper();
    }
    return result + u'$';
}

} // namespace quorvel::settings
