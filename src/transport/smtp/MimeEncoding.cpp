#include "transport/smtp/MimeEncoding.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace quorvel::transport {

namespace {

constexpr int kMaxLine = 76;
constexpr int kFoldAt = 78;

bool isPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Splits text into pieces whose UTF-8 forms are at most maxBytes long, never inside a character.
QList<QByteArray> utf8Chunks(const QString& text, int maxBytes, int firstMaxBytes)
{
    QList<QByteArray> chunks;
    QByteArray current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        const int limit = chunks.isEmpty() ? firstMaxBytes : maxBytes;
        if (!current.isEmpty() && current.size() + bytes.size() > limit) {
            chunks.append(current);
            current.clear();
        }
        current.append(bytes);
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

QByteArray foldedAscii(const QString& text, int nameLength)
{
    const QList<QByteArray> words = text.toLatin1().split(' ');
    QByteArray out;
    int lineLength = nameLength + 2;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& word = words.at(i);
        if (i == 0) {
            out += word;
            lineLength += int(word.size());
            continue;
        }
        // Fold only before a word: a line of blanks alone would be a malformed header.
        if (!word.isEmpty() && lineLength + 1 + word.size() > kFoldAt && lineLength > 1) {
            out += "\r\n";
            lineLength = 0;
        }
        out += ' ';
        out += word;
        lineLength += 1 + int(word.size());
    }
    return out;
}

QByteArray encodedWords(const QString& text, int nameLength)
{
    // "=?UTF-8?B?" + 60 base64 characters + "?=" is 72, within the 75 of RFC 2047; 45 bytes give 60.
    // The first word shares its line with the header name, so it gets less.
    const int firstBase64 = (kMaxLine - nameLength - 2 - 12) / 4 * 4;
    QByteArray out;
    for (const QByteArray& chunk : utf8Chunks(text, 45, std::max(3, firstBase64 / 4 * 3))) {
        if (!out.isEmpty())
            out += "\r\n "; // blanks between adjacent encoded-words are not part of the text
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    }
    return out;
}

QByteArray quotedString(const QString& text)
{
    QByteArray out = "\"";
    for (char c : text.toLatin1()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

QByteArray percentEncoded(const QByteArray& utf8)
{
    // attribute-char of RFC 2231: token characters except "*", "'" and "%".
    static const QByteArray keep = "!#$&+-.^_`|~";
    return utf8.toPercentEncoding(keep);
}

} // namespace

QString MimeEncoding::withoutControlCharacters(const QString& text)
{
    static const QRegularExpression controls(
        QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}\\x{85}\\x{2028}\\x{2029}]+"));
    QString cleaned = text;
    cleaned.replace(controls, QStringLiteral(" "));
    return cleaned;
}

QByteArray MimeEncoding::headerText(const QString& text, int nameLength)
{
    const QString cleaned = withoutControlCharacters(text);
    bool longWord = false;
    for (const QString& word : cleaned.split(QLatin1Char(' '))) {
        if (word.size() > kFoldAt - nameLength - 2)
            longWord = true;
    }
    // "=?" in plain text could be read back as the start of an encoded-word, so such text is encoded too.
    if (isPlainAscii(cleaned) && !longWord && !cleaned.contains(QLatin1String("=?")))
        return foldedAscii(cleaned, nameLength);
    return encodedWords(cleaned, nameLength);
}

QByteArray MimeEncoding::parameter(const QByteArray& name, const QString& value)
{
    QString cleaned = value;
    static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}]"));
    cleaned.remove(controls);

    if (isPlainAscii(cleaned) && cleaned.size() <= 60)
        return "; " + name + "=" + quotedString(cleaned);

    // RFC 2231 sections, each on its own folded line; a section never splits a percent escape or a
    // multi-byte character because whole characters are encoded separately.
    QByteArray out;
    const QList<QByteArray> chunks = utf8Chunks(cleaned, 20, 20);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        out += ";\r\n " + name + "*" + QByteArray::number(i) + "*=";
        if (i == 0)
            out += "UTF-8''";
        out += percentEncoded(chunks.at(i));
    }
    return out;
}

QByteArray MimeEncoding::quotedPrintable(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    QByteArray out;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            out += "\r\n";
        const QByteArray bytes = lines.at(l).toUtf8();
        int lineLength = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes.at(i));
            const bool last = i + 1 == bytes.size();
            const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            QByteArray token;
            if (literal)
                token = QByteArray(1, char(c));
            else
                token = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // Keep room for the "=" of a soft break unless this is the line's last token.
            const int limit = last ? kMaxLine : kMaxLine - 1;
            if (lineLength + token.size() > limit) {
                out += "=\r\n";
                lineLength = 0;
            }
            out += token;
            lineLength += int(token.size());
        }
    }
    return out;
}

QByteArray MimeEncoding::base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / kMaxLine * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += kMaxLine) {
        out.append(encoded.constData() + i, std::min<qsizetype>(kMaxLine, encoded.size() - i));
        out.append("\r\n", 2);
    }
    return out;
}

} // namespace quorvel::transport
