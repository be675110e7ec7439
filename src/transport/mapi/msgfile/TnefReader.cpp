/*
 * Parses a TNEF stream into a MapiMessage. Reader::run walks the attributes in order through a
 * bounds-checked Cursor, checks each one's level and checksum, and hands its data to attribute(),
 * which maps a few attributes straight to properties and unpacks attMAPIProps and attAttachment
 * property lists through properties(). Attachment attributes fill the attachment most recently
 * started by attAttachRendData, or one created on demand; finishAttachments then completes names,
 * method, number and size. A short read or a bad field throws MapiError MAPI_E_CORRUPT_DATA
 * through corrupt().
 */
#include "transport/mapi/msgfile/TnefReader.h"

#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/CodePageDecoder.h"

namespace quorvel::transport::mapi {

namespace {

constexpr quint32 kSignature = 0x223E9F78;

// Attribute identifiers: the attribute's type in the high word, its number in the low one.
constexpr quint32 attSubject = 0x00018004;
constexpr quint32 attMessageClass = 0x00078008;
constexpr quint32 attBody = 0x0002800C;
constexpr quint32 attAttachData = 0x0006800F;
constexpr quint32 attAttachTitle = 0x00018010;
constexpr quint32 attAttachRendData = 0x00069002;
constexpr quint32 attMAPIProps = 0x00069003;
constexpr quint32 attAttachment = 0x00069005;
constexpr quint32 attOemCodepage = 0x00069007;

// Flag bit in a property type; clearing it gives the base type.
constexpr quint16 kMultiValued = 0x1000;
constexpr quint16 PT_SHORT = 0x0002;
constexpr quint16 PT_OBJECT = 0x000D;
constexpr quint16 PT_CLSID = 0x0048;

// Every damage report passes through here, so each carries the same component, prefix and
// MAPI_E_CORRUPT_DATA.
[[noreturn]] void corrupt(const QString& what)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("TNEF reader");
    info.text = QStringLiteral("The TNEF data (winmail.dat) is damaged: %1").arg(what);
    throw MapiError(MAPI_E_CORRUPT_DATA, info);
}

// Little-endian reads that never pass the end of their bytes.
class Cursor {
public:
    // Holds a reference, so bytes must outlive the cursor; what names the data in error texts.
    Cursor(const QByteArray& bytes, const char* what) : m_bytes(bytes), m_what(what) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype position() const { return m_pos; }
    qsizetype left() const { return m_bytes.size() - m_pos; }

    QByteArray take(quint64 count)
    {
        // Compared in 64 bits, so a count taken from a 32-bit length plus padding cannot wrap; a
        // count past the end throws instead of reading on.
        if (count > quint64(left()))
            corrupt(QStringLiteral("%1 ends at byte %2, %3 more bytes were announced")
                        .arg(QLatin1String(m_what))
                        .arg(m_bytes.size())
                        .arg(count));
        const QByteArray out = m_bytes.mid(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return out;
    }
    void skip(quint64 count) { take(count); }
    quint8 u8() { return quint8(take(1)[0]); }
    quint16 u16()
    {
        const QByteArray b = take(2);
        // Example: bytes 0x34 0x12 give 0x1234.
        return quint16(uchar(b[0]) | uchar(b[1]) << 8);
    }
    quint32 u32()
    {
        const QByteArray b = take(4);
        return quint32(uchar(b[0])) | quint32(uchar(b[1])) << 8 | quint32(uchar(b[2])) << 16 |
               quint32(uchar(b[3])) << 24;
    }
    quint64 u64()
    {
        const quint64 low = u32();
        return low | quint64(u32()) << 32;
    }

private:
    const QByteArray& m_bytes;
    const char* m_what;
    qsizetype m_pos = 0;
};

// Text after the first NUL is dropped; data without a NUL is kept whole.
QByteArray untilNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
quint64 padded(quint64 size)
{
    return (size + 3) & ~quint64(3);
}

// The size of one value of a fixed-size property type as TNEF stores it (short ones padded to 4), or
// 0 for a type whose values carry their own length.
int fixedSize(quint16 type)
{
    // PT_SHORT takes 4 bytes here though fixedValue reads only the first 2.
    switch (type) {
    case PT_SHORT:
    case PT_LONG:
    case 0x0004: // PT_FLOAT
    case PT_ERROR:
    case PT_BOOLEAN:
    case 0x0001: // PT_NULL
        return 4;
    case 0x0005: // PT_DOUBLE
    case 0x0006: // PT_CURRENCY
    case 0x0007: // PT_APPTIME
    case PT_I8:
    case PT_SYSTIME:
        return 8;
    case PT_CLSID:
        return 16;
    default:
        return 0;
    }
}

// Values of these types are a 32-bit length, that many bytes and padding to 4.
bool isVariable(quint16 type)
{
    return type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY || type == PT_OBJECT;
}

QDateTime fromFileTime(quint64 ticks)
{
    // 100-nanosecond ticks since 1601-01-01 UTC.
    constexpr qint64 kEpochDifferenceSeconds = 11644473600;
    // Example: 116444736000000000 ticks is 11644473600 seconds, the Unix epoch; sub-second ticks
    // are dropped.
    const qint64 seconds = qint64(ticks / 10000000) - kEpochDifferenceSeconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

class Reader {
public:
    explicit Reader(const QByteArray& tnef) : m_tnef(tnef) {}

    MapiMessage run()
    {
        Cursor stream(m_tnef, "the stream");
        // The size test gives short data its own message instead of the cursor's.
        if (m_tnef.size() < 6 || stream.u32() != kSignature)
            corrupt(QStringLiteral("it does not start with the TNEF signature"));
        stream.u16(); // legacy key
        // Each attribute: a level byte, a 32-bit id, a 32-bit length, that many bytes and a 16-bit
        // checksum equal to the sum of the data bytes modulo 65536.
        while (!stream.atEnd()) {
            const qsizetype at = stream.position();
            const quint8 level = stream.u8();
            const quint32 id = stream.u32();
            const quint32 length = stream.u32();
            // take throws when the length runs past the end, before level or checksum are checked.
            const QByteArray data = stream.take(length);
            const quint16 checksum = stream.u16();
            quint16 sum = 0;
            for (const char c : data)
                sum = quint16(sum + uchar(c));
            // The level is only checked: the id alone decides where the data goes.
            if (level != 1 && level != 2)
                corrupt(QStringLiteral("attribute at byte %1 has level %2").arg(at).arg(level));
            if (sum != checksum)
                corrupt(QStringLiteral("checksum of attribute 0x%1 at byte %2 does not match")
                            .arg(id, 8, 16, QLatin1Char('0'))
                            .arg(at));
            attribute(id, data);
        }
        // Runs after every attribute, since an attachment's names and data may come in any order.
        finishAttachments();
        return m_message;
    }

private:
    PropertySet& attachment()
    {
        // Attachment attributes before any attAttachRendData create a first attachment instead of
        // being lost.
        if (m_message.attachments.isEmpty())
            m_message.attachments.append(MapiAttachment());
        return m_message.attachments.last().properties;
    }

    // Uses the code page of an attOemCodepage read earlier in the stream, otherwise Windows-1252.
    QString string8(const QByteArray& bytes) { return m_decoder.decode(untilNul(bytes), m_codePage); }

    void attribute(quint32 id, const QByteArray& data)
    {
        switch (id) {
        case attOemCodepage:
            // A shorter attOemCodepage is ignored; a code page applies only to strings decoded
            // after it.
            if (data.size() >= 4) {
                Cursor c(data, "attOemCodepage");
                m_codePage = int(c.u32());
            }
            break;
        case attSubject:
            m_message.properties.set(PropertyValue::string(PR_SUBJECT_W, string8(data)));
            break;
        case attBody:
            m_message.properties.set(PropertyValue::string(PR_BODY_W, string8(data)));
            break;
        case attMessageClass:
            m_message.properties.set(PropertyValue::string(PR_MESSAGE_CLASS_W, string8(data)));
            break;
        case attMAPIProps:
            properties(data, m_message.properties);
            break;
        case attAttachRendData:
            m_message.attachments.append(MapiAttachment()); // each attachment starts with its rendering
            break;
        case attAttachTitle:
            attachment().set(PropertyValue::string(PR_ATTACH_FILENAME_W, string8(data)));
            break;
        case attAttachData:
            attachment().set(PropertyValue::binary(PR_ATTACH_DATA_BIN, data));
            break;
        case attAttachment:
            properties(data, attachment());
            break;
        default:
            break; // dates, priority, sender and the like: the MIME message has its own
        }
    }

    // A property list: a 32-bit count, then per property a type, an id, for ids from 0x8000 a GUID
    // and name, then its values. Every value is read even when dropped, so the cursor reaches the
    // next property.
    void properties(const QByteArray& data, PropertySet& into)
    {
        Cursor c(data, "a property list");
        const quint32 count = c.u32();
        for (quint32 i = 0; i < count; ++i) {
            const quint16 type = c.u16();
            const quint16 id = c.u16();
            if (id >= 0x8000) {
                c.skip(16); // the property set's GUID
                const quint32 kind = c.u32();
                // Kind 0 names the property by a 32-bit number, kind 1 by a length-prefixed name
                // padded to 4.
                if (kind == 0) {
                    c.skip(4);
                } else if (kind == 1) {
                    c.skip(padded(c.u32()));
                } else {
                    corrupt(QStringLiteral("named property %1 has kind %2").arg(i).arg(kind));
                }
            }
            const quint16 base = type & quint16(~kMultiValued);
            const bool multi = type & kMultiValued;
            const int size = fixedSize(base);
            if (!size && !isVariable(base))
                corrupt(QStringLiteral("property 0x%1 has unknown type 0x%2")
                            .arg(id, 4, 16, QLatin1Char('0'))
                            .arg(type, 4, 16, QLatin1Char('0')));
            // Multi-valued and variable-size properties carry a value count; a single fixed-size
            // value has none. Example: a PT_LONG is 4 value bytes, a PT_BINARY is count, length,
            // bytes and padding.
            const quint32 values = (multi || !size) ? c.u32() : 1;
            // Only single values of ids below 0x8000 are stored; the others are read and dropped.
            const bool keep = !multi && id < 0x8000 && values == 1;
            for (quint32 v = 0; v < values; ++v) {
                if (size) {
                    const QByteArray raw = c.take(quint64(size));
                    if (keep)
                        fixedValue(into, id, base, raw);
                } else {
                    const quint32 length = c.u32();
                    const QByteArray raw = c.take(length);
                    // Length 5 skips 3 padding bytes; length 8 skips none.
                    c.skip(padded(length) - length);
                    if (keep)
                        variableValue(into, id, base, raw);
                }
            }
        }
    }

    void fixedValue(PropertySet& into, quint16 id, quint16 type, const QByteArray& raw)
    {
        Cursor c(raw, "a property value");
        // Id in the high 16 bits, type in the low: id 0x0E08 with PT_LONG gives 0x0E080003.
        const PropertyTag tag = PropertyTag(id) << 16 | type;
        switch (type) {
        case PT_SHORT:
            // Sign-extended from the low two bytes; the two padding bytes are left unread.
            into.set(PropertyValue::integer(tag, qint16(c.u16())));
            break;
        case PT_LONG:
            into.set(PropertyValue::integer(tag, qint32(c.u32())));
            break;
        case PT_BOOLEAN:
            into.set(PropertyValue::boolean(tag, c.u32() != 0));
            break;
        case PT_SYSTIME:
            into.set(PropertyValue::time(tag, fromFileTime(c.u64())));
            break;
        default:
            break; // no value of the layer holds it
        }
    }

    void variableValue(PropertySet& into, quint16 id, quint16 type, const QByteArray& raw)
    {
        // 8-bit and Unicode strings both land under the PT_UNICODE tag, so PR_BODY is stored as
        // PR_BODY_W.
        const PropertyTag unicodeTag = PropertyTag(id) << 16 | PT_UNICODE;
        switch (type) {
        case PT_STRING8:
            into.set(PropertyValue::string(unicodeTag, string8(raw)));
            break;
        case PT_UNICODE: {
            // Two bytes per character; an odd last byte is dropped, and text stops at the first
            // NUL.
            QString text(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2);
            const qsizetype nul = text.indexOf(QChar(0));
            into.set(PropertyValue::string(unicodeTag, nul < 0 ? text : text.left(nul)));
            break;
        }
        case PT_BINARY:
            into.set(PropertyValue::binary(PropertyTag(id) << 16 | PT_BINARY, raw));
            break;
        default:
            break; // objects (embedded messages, OLE) are not unpacked
        }
    }

    void finishAttachments()
    {
        // Each missing filename is copied from the other, the display name defaults to the long
        // name and the method to ATTACH_BY_VALUE; PR_ATTACH_NUM becomes the index and
        // PR_ATTACH_SIZE the data's byte count, 0 without data, both overwriting any value read.
        for (qsizetype i = 0; i < m_message.attachments.size(); ++i) {
            PropertySet& p = m_message.attachments[i].properties;
            const QString shortName = p.string(PR_ATTACH_FILENAME_W);
            const QString longName = p.string(PR_ATTACH_LONG_FILENAME_W);
            if (longName.isEmpty() && !shortName.isEmpty())
                p.set(PropertyValue::string(PR_ATTACH_LONG_FILENAME_W, shortName));
            if (shortName.isEmpty() && !longName.isEmpty())
                p.set(PropertyValue::string(PR_ATTACH_FILENAME_W, longName));
            if (!p.has(PR_DISPLAY_NAME_W))
                p.set(PropertyValue::string(PR_DISPLAY_NAME_W, p.string(PR_ATTACH_LONG_FILENAME_W)));
            if (!p.has(PR_ATTACH_METHOD))
                p.set(PropertyValue::integer(PR_ATTACH_METHOD, ATTACH_BY_VALUE));
            p.set(PropertyValue::integer(PR_ATTACH_NUM, qint32(i)));
            p.set(PropertyValue::integer(PR_ATTACH_SIZE, qint32(p.binary(PR_ATTACH_DATA_BIN).size())));
        }
    }

    const QByteArray& m_tnef;
    MapiMessage m_message;
    CodePageDecoder m_decoder;
    // Windows-1252 until attOemCodepage is read.
    int m_codePage = 1252;
};

} // namespace

MapiMessage TnefReader::read(const QByteArray& tnef)
{
    // A fresh Reader per call, so no code page or attachment carries over between streams.
    return Reader(tnef).run();
}

} // namespace quorvel::transport::mapi
