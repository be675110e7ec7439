/*
 * Converts folder names to and from IMAP's modified UTF-7. encode copies printable ASCII, writes
 * "&" as "&-", and packs each run of other characters into one "&base64-" block of big-endian
 * UTF-16. decode undoes this, and at the first sign that the bytes are not in that form it reads
 * the whole name through fallback instead.
 */
#include "transport/mapi/store/ModifiedUtf7.h"

#include <QStringDecoder>

namespace quorvel::transport::mapi::mutf7 {

namespace {

bool isDirect(char16_t c)
{
    return c >= 0x20 && c <= 0x7e && c != u'&';
}

QByteArray encodeRun(const QString& run)
{
    QByteArray utf16;
    for (const QChar c : run) {
        // QString already holds a character beyond the BMP as two surrogate units, so each unit is
        // written as two bytes, high byte first.
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xff));
    }
    // Padding is dropped and "," stands for "/": "ä" gives bytes 00 E4, base64 "AOQ", so the block
    // is "&AOQ-".
    QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
    base64.replace('/', ',');
    return '&' + base64 + '-';
}

QString fallback(const QByteArray& name)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(name);
    // Only a name that fails as UTF-8 is read as Latin-1, which takes every byte.
    return decoder.hasError() ? QString::fromLatin1(name) : text;
}

} // namespace

QByteArray encode(const QString& name)
{
    QByteArray out;
    QString run;
    for (const QChar c : name) {
        if (isDirect(c.unicode())) {
            if (!run.isEmpty()) {
                out += encodeRun(run);
                run.clear();
            }
            out.append(static_cast<char>(c.unicode()));
        } else if (c == u'&' && run.isEmpty()) {
            out += "&-";
        } else if (c == u'&') {
            out += encodeRun(run);
            run.clear();
            out += "&-";
        } else {
            run.append(c);
        }
    }
    if (!run.isEmpty())
        out += encodeRun(run);
    return out;
}

QString decode(const QByteArray& name)
{
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return fallback(name);
        if (c != '&') {
            out.append(QLatin1Char(c));
            ++i;
            continue;
        }
        const qsizetype end = name.indexOf('-', i + 1);
        if (end < 0)
            return fallback(name);
        if (end == i + 1) {
            out.append(QLatin1Char('&'));
            i = end + 1;
            continue;
        }
        QByteArray base64 = name.mid(i + 1, end - i - 1);
        base64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // An odd byte count cannot be UTF-16 units.
        if (!decoded || decoded.decoded.size() % 2 != 0)
            return fallback(name);
        for (qsizetype k = 0; k + 1 < decoded.decoded.size(); k += 2)
            out.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(decoded.decoded[k]) << 8) |
                                                   static_cast<unsigned char>(decoded.decoded[k + 1]))));
        i = end + 1;
    }
    return out;
}

} // namespace quorvel::transport::mapi::mutf7
