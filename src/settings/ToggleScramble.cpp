/*
 * Scrambles text with a repeating XOR against a key made from the constant's decimal codes,
 * writing each result as upper-case hex and ending with "$". ToggleScramble picks the direction
 * from a trailing "$". The password helpers instead test for the full hex-pairs-then-"$" pattern,
 * and they refuse characters above U+00FF before scrambling, so a stored password always reads
 * back as typed.
 */
#include "settings/ToggleScramble.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::settings {

namespace {

QString buildKey(const QString& constant)
{
    QString key;
    // Example: "Qv#7" gives codes 81, 118, 35 and 55, so the key is "811183555". Each key digit is
    // XORed as its character code ('8' is 56), not as its digit value.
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
    // A pair with any non-hex character counts as 0.
    return h < 0 || l < 0 ? 0 : h * 16 + l;
}

QString unscrambled(const QString& text, const QString& key)
{
    QString result;
    // Subtracting one skips the "$": "4142$" has 2 pairs, and in "414$" the odd last digit is
    // dropped, giving 1 pair.
    const qsizetype pairs = (text.size() - 1) / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int value = hexPair(text.at(2 * i), text.at(2 * i + 1));
        // The key position is i modulo the key length, so every call starts again at the key's
        // first digit.
        result.append(QChar(char16_t(key.at(i % key.size()).unicode() ^ value)));
    }
    return result;
}

QString scrambled(const QString& text, const QString& key)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example: 'A' (65) XOR '8' (56) is 121, written as "79".
        const int code = text.at(i).unicode() ^ key.at(i % key.size()).unicode();
        // A width of 2 pads small codes with "0", but a code above 0xFF takes more digits.
        result += QStringLiteral("%1").arg(code, 2, 16, QChar(u'0')).toUpper();
    }
    return result + u'$';
}

} // namespace

QString ToggleScramble(const QString& text, const QString& constant)
{
    if (text.isEmpty())
        return QString();
    const QString key = buildKey(constant);
    return text.endsWith(u'$') ? unscrambled(text, key) : scrambled(text, key);
}

bool isScrambledPassword(const QString& stored)
{
    // "41$" matches while "4$" and "$4" do not. A lone "$" also matches (zero pairs) and
    // unscrambles to an empty password.
    static const QRegularExpression hexPairsThenDollar(QStringLiteral("^(?:[0-9A-Fa-f]{2})*\\$$"));
    return hexPairsThenDollar.match(stored).hasMatch();
}

void checkStorablePassword(const QString& plain)
{
    for (const QChar c : plain) {
        // Each UTF-16 unit is checked on its own, so a character outside the basic plane is
        // reported by its first surrogate and shown by its code only.
        if (c.unicode() <= 0xFF)
            continue;
        const QString code = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        const QString shown =
            c.isPrint() && !c.isSurrogate() ? QStringLiteral("\"%1\" (%2)").arg(c).arg(code) : code;
        throw QuorvelError(QStringLiteral("The mail password holds the character %1, which the settings "
                                          "file cannot keep (it keeps characters up to U+00FF only). The "
                                          "password was not stored; choose one without that character.")
                               .arg(shown));
    }
}

QString scramblePassword(const QString& plain, const QString& constant)
{
    if (plain.isEmpty())
        return QString();
    // The check runs before the key is built, so a bad character is reported even when the
    // constant is empty.
    checkStorablePassword(plain);
    return scrambled(plain, buildKey(constant));
}

QString unscramblePassword(const QString& stored, const QString& constant)
{
    // Text not in the scrambled form is returned unchanged; the key is built only for scrambled
    // text.
    return isScrambledPassword(stored) ? unscrambled(stored, buildKey(constant)) : stored;
}

} // namespace quorvel::settings
