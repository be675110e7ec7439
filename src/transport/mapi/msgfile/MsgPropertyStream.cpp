/*
 * Converts between a PropertySet and the byte layout of one object's property stream plus its
 * value streams. encode() writes the reserved header (with counters for the top-level message),
 * then one 16-byte entry per value: the tag, access flags, and eight bytes that either hold the
 * value or, for strings and binaries, its size. The bytes of those strings and binaries are
 * collected as separate named streams. decode() walks the same entries and fetches each
 * variable-length value through the caller's lookup, so it needs no compound-file access of its
 * own. Integers are little-endian, times pass through FILETIME, and Unicode text is UTF-16LE.
 */
#include "transport/mapi/msgfile/MsgPropertyStream.h"

#include "transport/mapi/MapiError.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>
#include <limits>

namespace quorvel::transport::mapi {

namespace {

// Readers treat an entry that is neither readable nor writable as hidden.
constexpr quint32 kPropertyReadableWritable = 0x2 | 0x4;

// FILETIME counts 100-nanosecond steps from 1601-01-01 UTC.
constexpr qint64 kFileTimeEpochOffsetMs = 11644473600000LL;
// Example: 1970-01-01 UTC is 11644473600000 ms after 1601, i.e. 116444736000000000 steps.
constexpr qint64 kFileTimeStepsPerMs = 10000;

void appendLE32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLE64(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

quint32 readLE32(const char* at)
{
    return qFromLittleEndian<quint32>(at);
}

quint64 readLE64(const char* at)
{
    return qFromLittleEndian<quint64>(at);
}

// Writes each UTF-16 code unit low byte first, so surrogate pairs pass through unchanged; no
// terminator is added, because the entry's size counts it instead.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

QString fromUtf16le(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // An odd final byte is dropped; decode() rejects such streams before calling this.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(qFromLittleEndian<quint16>(bytes.constData() + i)));
    return text;
}

// A writer may keep the terminator in the stream as well as in the size; it is no part of the text.
QString withoutTrailingNuls(QString text)
{
    while (!text.isEmpty() && text.back().isNull())
        text.chop(1);
    return text;
}

quint64 fileTime(const QDateTime& when)
{
    // Invalid times and times before 1601 become 0, which fromFileTime() reads back as an invalid
    // time, so an unset time round-trips.
    if (!when.isValid())
        return 0;
    const qint64 steps = (when.toMSecsSinceEpoch() + kFileTimeEpochOffsetMs) * kFileTimeStepsPerMs;
    return steps < 0 ? 0 : static_cast<quint64>(steps);
}

QDateTime fromFileTime(quint64 steps)
{
    // Values above qint64's range would turn negative in the cast, so they read as an invalid
    // time, like 0.
    if (steps == 0 || steps > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return {};
    // Only whole milliseconds are kept; the remaining steps are truncated.
    const qint64 ms = static_cast<qint64>(steps) / kFileTimeStepsPerMs - kFileTimeEpochOffsetMs;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

QString hexTag(PropertyTag tag)
{
    // Eight upper-case hex digits with leading zeros: tag 0x00AB001F gives 00AB001F, and so the
    // stream name __substg1.0_00AB001F.
    return QStringLiteral("%1").arg(tag, 8, 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void fail(HResult code, const QString& text)
{
    MapiErrorInfo info;
    info.text = text;
    throw MapiError(code, info);
}

[[noreturn]] void corrupt(const QString& where, const QString& what)
{
    fail(MAPI_E_CORRUPT_DATA, QStringLiteral("The Outlook message in %1 is damaged: %2").arg(where, what));
}

} // namespace

QString MsgPropertyStream::streamName(PropertyTag tag)
{
    return QStringLiteral("__substg1.0_") + hexTag(tag);
}

MsgPropertyStream::Encoded MsgPropertyStream::encode(const PropertySet& properties, Header header,
                                                     const Counters& counters)
{
    Encoded out;
    QByteArray& stream = out.properties;
    // fill() resizes to 8 zero bytes; for the top-level message the code below brings the header
    // to 32 bytes, matching kTopLevelHeaderSize.
    stream.fill('\0', 8); // reserved
    if (header == Header::TopLevelMessage) {
        // decode() reads these four words back at offsets 8, 12, 16 and 20, in this order.
        appendLE32(stream, counters.nextRecipientId);
        appendLE32(stream, counters.nextAttachmentId);
        appendLE32(stream, counters.recipientCount);
        appendLE32(stream, counters.attachmentCount);
        stream.append(8, '\0'); // reserved
    }
    // Each case below writes exactly eight value bytes after the tag and flags, which keeps every
    // entry at kEntrySize.
    for (const PropertyValue& value : properties.values()) {
        const PropertyTag tag = value.tag();
        appendLE32(stream, tag);
        appendLE32(stream, kPropertyReadableWritable);
        switch (propertyType(tag)) {
        case PT_LONG:
            // Four value bytes plus four zero bytes of padding.
            appendLE32(stream, static_cast<quint32>(value.toInt()));
            appendLE32(stream, 0);
            break;
        case PT_ERROR:
            appendLE32(stream, static_cast<quint32>(value.errorCode()));
            appendLE32(stream, 0);
            break;
        case PT_BOOLEAN:
            appendLE64(stream, value.toBool() ? 1 : 0);
            break;
        case PT_I8:
            // Sign-extended to 64 bits, so -1 is written as all ones; decode() reads it back into
            // a 32-bit integer.
            appendLE64(stream, static_cast<quint64>(static_cast<qint64>(value.toInt())));
            break;
        case PT_SYSTIME:
            appendLE64(stream, fileTime(value.toDateTime()));
            break;
        case PT_UNICODE: {
            QByteArray bytes = utf16le(value.toString());
            appendLE32(stream, static_cast<quint32>(bytes.size() + 2)); // the size counts the terminator
            appendLE32(stream, 0);
            out.streams.append({streamName(tag), std::move(bytes)});
            break;
        }
        case PT_STRING8: {
            // Without a code page property readers take 8-bit text as Latin-1 at best; nothing richer
            // can be promised for it.
            QByteArray bytes = value.toString().toLatin1();
            // The size counts one terminator byte that the stream itself does not hold; text
            // outside Latin-1 is not kept as it was.
            appendLE32(stream, static_cast<quint32>(bytes.size() + 1));
            appendLE32(stream, 0);
            out.streams.append({streamName(tag), std::move(bytes)});
            break;
        }
        case PT_BINARY: {
            QByteArray bytes = value.toBinary();
            // Binary sizes are exact, with no terminator.
            appendLE32(stream, static_cast<quint32>(bytes.size()));
            appendLE32(stream, 0);
            out.streams.append({streamName(tag), std::move(bytes)});
            break;
        }
        default:
            // A type beyond the cases above fails the whole encoding instead of being dropped
            // silently.
            fail(MAPI_E_INVALID_PARAMETER,
                 QStringLiteral("The property 0x%1 has a type an Outlook message file "
                                "cannot hold here")
                     .arg(hexTag(tag)));
        }
    }
    return out;
}

MsgPropertyStream::Decoded MsgPropertyStream::decode(const QByteArray& properties, Header header,
                                                     const StreamLookup& lookup, const QString& where)
{
    // Example: a top-level stream with three entries is 32 + 3 * 16 = 80 bytes; 81 would be
    // rejected.
    const int headerSize = header == Header::TopLevelMessage ? kTopLevelHeaderSize : kSubObjectHeaderSize;
    if (properties.size() < headerSize || (properties.size() - headerSize) % kEntrySize != 0)
        corrupt(where, QStringLiteral("its property stream is %1 bytes long, not a %2-byte header and "
                                      "whole %3-byte entries")
                           .arg(properties.size())
                           .arg(headerSize)
                           .arg(kEntrySize));
    Decoded out;
    const char* data = properties.constData();
    if (header == Header::TopLevelMessage) {
        // The eight reserved bytes at offset 0 are skipped; bytes 24 to 31 are not read either.
        out.counters = {readLE32(data + 8), readLE32(data + 12), readLE32(data + 16), readLE32(data + 20)};
    }
    for (qsizetype at = headerSize; at < properties.size(); at += kEntrySize) {
        const PropertyTag tag = readLE32(data + at);
        // Entry layout: tag at +0, flags at +4 (never read back), value or size at +8.
        const char* value = data + at + 8;
        const quint32 size = readLE32(value);
        const auto variable = [&](quint32 terminator) {
            const QString name = streamName(tag);
            std::optional<QByteArray> bytes = lookup(name);
            if (!bytes)
                corrupt(where, QStringLiteral("the property 0x%1 has no stream %2").arg(hexTag(tag), name));
            const auto length = static_cast<quint64>(bytes->size());
            // A writer may or may not count the terminator, so both sizes are accepted: a 10-byte
            // Unicode stream matches size 10 or 12.
            if (size != length + terminator && size != length)
                corrupt(where, QStringLiteral("the property 0x%1 claims %2 bytes, its stream holds %3")
                                   .arg(hexTag(tag))
                                   .arg(size)
                                   .arg(length));
            // Moves the bytes out of the optional rather than copying them.
            return std::move(*bytes);
        };
        switch (propertyType(tag)) {
        case PT_LONG:
            // Only the low four value bytes are read; the padding is ignored.
            out.properties.set(PropertyValue::integer(tag, static_cast<qint32>(readLE32(value))));
            break;
        case PT_ERROR:
            out.properties.set(PropertyValue::error(tag, static_cast<HResult>(readLE32(value))));
            break;
        case PT_BOOLEAN:
            // Only the low 16 bits are read; any non-zero value is true.
            out.properties.set(PropertyValue::boolean(tag, qFromLittleEndian<quint16>(value) != 0));
            break;
        case PT_I8: {
            const auto wide = static_cast<qint64>(readLE64(value));
            // A value outside the 32-bit range becomes a MAPI_E_TOO_BIG error value instead of
            // being truncated.
            if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
                out.properties.set(PropertyValue::error(tag, MAPI_E_TOO_BIG));
            else
                out.properties.set(PropertyValue::integer(tag, static_cast<qint32>(wide)));
            break;
        }
        case PT_SYSTIME:
            out.properties.set(PropertyValue::time(tag, fromFileTime(readLE64(value))));
            break;
        case PT_UNICODE: {
            const QByteArray bytes = variable(2);
            // UTF-16 needs whole two-byte units.
            if (bytes.size() % 2 != 0)
                corrupt(where, QStringLiteral("the text of property 0x%1 has an odd number of bytes (%2)")
                                   .arg(hexTag(tag))
                                   .arg(bytes.size()));
            // Trailing NULs are stripped whether or not the size counted them.
            out.properties.set(PropertyValue::string(tag, withoutTrailingNuls(fromUtf16le(bytes))));
            break;
        }
        case PT_STRING8:
            out.properties.set(
                PropertyValue::string(tag, withoutTrailingNuls(QString::fromLatin1(variable(1)))));
            break;
        case PT_BINARY:
            out.properties.set(PropertyValue::binary(tag, variable(0)));
            break;
        default:
            // Types that encode() does not write are skipped, so the rest of the object's
            // properties still load.
            break;
        }
    }
    return out;
}

} // namespace quorvel::transport::mapi
