#include "common/TextFile.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace quorvel {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five codes it leaves undefined map to the
// C1 controls of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.append(code >= 0x80 && code <= 0x9F ? QChar(kCp1252High[code - 0x80]) : QChar(code));
    }
    return text;
}

} // namespace

TextFile::TextFile(QString path) : m_path(std::move(path)) {}

std::optional<TextFile::Content> TextFile::read() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        throw QuorvelError(QStringLiteral("Cannot read file %1: it is a folder, not a file").arg(m_path));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuorvelError(QStringLiteral("Cannot read file %1: %2").arg(m_path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QuorvelError(QStringLiteral("Cannot read file %1: %2").arg(m_path, file.errorString()));
    checkIsText(bytes);

    Content content;
    content.hasByteOrderMark = bytes.startsWith(kByteOrderMark);
    if (content.hasByteOrderMark)
        bytes.remove(0, 3);
    // DOS editors ended a text with 0x1A; it is no part of the last line.
    while (bytes.endsWith('\x1A'))
        bytes.chop(1);
    content.endsWithLineBreak = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r');
    content.lines = splitLines(decode(bytes));
    return content;
}

void TextFile::checkIsText(QByteArrayView bytes) const
{
    // Windows Notepad's "Unicode": every other byte is 0, so it cannot be read as UTF-8 or Windows-1252.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw QuorvelError(QStringLiteral("Cannot read file %1: it is saved as UTF-16 (\"Unicode\") text; "
                                          "save it as UTF-8 or ANSI text")
                               .arg(m_path));
    // A file overwritten with zeros or with other data (a crash while it was copied, a wrong file put in
    // its place) must not read as a text without keys: its next save would replace what it held.
    // Tabs, line and page breaks and the old end-of-file mark 0x1A are the control codes text files hold.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto code = static_cast<unsigned char>(bytes[i]);
        if (code >= 0x20 || code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r' ||
            code == 0x1A)
            continue;
        const qsizetype line = std::count(bytes.begin(), bytes.begin() + i, '\n') + 1;
        throw QuorvelError(
            QStringLiteral("Cannot read file %1: it holds binary data (byte 0x%2 on line %3), "
                           "not text; the file is damaged or is not the right file")
                .arg(m_path, QStringLiteral("%1").arg(code, 2, 16, QChar(u'0')), QString::number(line)));
    }
}

void TextFile::write(const QStringList& lines, bool withByteOrderMark) const
{
    QByteArray bytes;
    if (withByteOrderMark)
        bytes.append(kByteOrderMark);
    for (const QString& line : lines) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n");
    }

    // The settings file holds the mail password, whose scrambling key is no secret, and the templates
    // may hold personal text: owner-only, and replaced as a whole so a failure leaves the old file.
    try {
        OwnerOnlyFile::write(m_path, bytes);
    } catch (const QuorvelError&) {
        throw QuorvelError(QStringLiteral("Cannot write file %1").arg(m_path));
    }
}

QString TextFile::decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return decodeCp1252(bytes);
    return text;
}

QStringList TextFile::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace quorvel
