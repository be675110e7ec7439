// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mapi/mime/MimeMessageReader.h"

#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/ParseProgressStream.h"
#include "transport/mapi/mime/SinkStream.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/msgfile/TnefReader.h"
#include "transport/mapi/store/MessageBuffer.h"
#include "transport/mime/GMimeLibrary.h"
#include "transport/mime/GObjectPointers.h"

#include <QStringList>
#include <cstring>
#include <memory>

namespace quorvel::transport::mapi {

namespace {

// Nested multiparts deeper than this are not walked: no real message comes near, and a crafted one must
// not exhaust the stack.
constexpr int kMaxDepth = 64;

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Parses the stream, which the message keeps (its parts refer into it by offset rather than copying).
GObjectPtr<GMimeMessage> parse(GMimeStream* stream, qint64 byteCount)
{
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_persist_stream(parser.get(), TRUE);
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        MapiErrorInfo info;
        info.component = QStringLiteral("Message reader");
        info.text =
            QStringLiteral("The %1 bytes given are not an Internet message (RFC 5322)").arg(byteCount);
        throw MapiError(MAPI_E_CORRUPT_DATA, info);
    }
    return message;
}

GObjectPtr<GMimeMessage> parse(const QByteArray& bytes)
{
    GMimeLibrary::ensureInitialised();
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    return parse(stream.get(), bytes.size());
}

struct Mailbox {
    QString name;
    QString address;
};

void collectMailboxes(InternetAddressList* list, QList<Mailbox>& out, int depth = 0)
{
    if (!list || depth > kMaxDepth)
        return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out,
                             depth + 1);
        } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            out.append({text(internet_address_get_name(address)),
                        text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))});
        }
    }
}

QList<Mailbox> mailboxes(GMimeMessage* message, GMimeAddressType type)
{
    QList<Mailbox> found;
    collectMailboxes(g_mime_message_get_addresses(message, type), found);
    return found;
}

// The properties both a listing and a full read give.
void readEnvelope(GMimeMessage* message, const StoreFacts& facts, qsizetype byteCount, MapiMessage& out)
{
    PropertySet& p = out.properties;
    p.set(PropertyValue::string(PR_MESSAGE_CLASS_W, QStringLiteral("IPM.Note")));
    p.set(PropertyValue::string(PR_SUBJECT_W, text(g_mime_message_get_subject(message))));

    const QList<Mailbox> from = mailboxes(message, GMIME_ADDRESS_TYPE_FROM);
    if (!from.isEmpty()) {
        p.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, from.first().address));
        p.set(PropertyValue::string(PR_SENDER_NAME_W,
                                    from.first().name.isEmpty() ? from.first().address : from.first().name));
        p.set(PropertyValue::string(PR_SENDER_ADDRTYPE_W, QStringLiteral("SMTP")));
    }

    QStringList displayTo;
    const std::pair<GMimeAddressType, qint32> kinds[] = {{GMIME_ADDRESS_TYPE_TO, MAPI_TO},
                                                         {GMIME_ADDRESS_TYPE_CC, MAPI_CC},
                                                         {GMIME_ADDRESS_TYPE_BCC, MAPI_BCC}};
    for (const auto& [type, recipientType] : kinds) {
        for (const Mailbox& mailbox : mailboxes(message, type)) {
            const QString name = mailbox.name.isEmpty() ? mailbox.address : mailbox.name;
            MapiRecipient recipient;
            recipient.properties.set(PropertyValue::integer(PR_RECIPIENT_TYPE, recipientType));
            recipient.properties.set(PropertyValue::string(PR_EMAIL_ADDRESS_W, mailbox.address));
            recipient.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
            recipient.properties.set(PropertyValue::string(PR_ADDRTYPE_W, QStringLiteral("SMTP")));
            out.recipients.append(recipient);
            if (recipientType == MAPI_TO)
                displayTo.append(name);
        }
    }
    p.set(PropertyValue::string(PR_DISPLAY_TO_W, displayTo.join(QStringLiteral("; "))));

    if (const char* id = g_mime_message_get_message_id(message); id && *id)
        p.set(PropertyValue::string(PR_INTERNET_MESSAGE_ID_W, u'<' + text(id) + u'>'));
    if (GDateTime* date = g_mime_message_get_date(message))
        p.set(PropertyValue::time(PR_CLIENT_SUBMIT_TIME,
                                  QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date), Qt::UTC)));
    if (facts.arrival.isValid())
        p.set(PropertyValue::time(PR_MESSAGE_DELIVERY_TIME, facts.arrival));
    p.set(PropertyValue::integer(PR_MESSAGE_SIZE, qint32(facts.size ? facts.size : quint32(byteCount))));
}

void setFlags(MapiMessage& out, const StoreFacts& facts, bool hasAttachments)
{
    quint32 flags = facts.seen ? MSGFLAG_READ : 0;
    if (hasAttachments)
        flags |= MSGFLAG_HASATTACH;
    out.properties.set(PropertyValue::integer(PR_MESSAGE_FLAGS, qint32(flags)));
    out.properties.set(PropertyValue::boolean(PR_HASATTACH, hasAttachments));
}

// Told the place in the message that the reading of parts has reached; may throw to stop it.
using Reached = std::function<void(qint64 offset)>;

// The transfer-decoded bytes of a leaf part, given piece by piece: one pass however large the part, and
// the caller decides where they go. reached is told how far into the message each piece came from.
void readDecoded(GMimePart* part, const ByteSink& sink, const Reached& reached = {})
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return;
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    if (!source)
        return;
    g_mime_stream_reset(source);
    GObjectPtr<GMimeStream> filtered(g_mime_stream_filter_new(source));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        GObjectPtr<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decoder.get());
    }
    constexpr size_t kPiece = 256 * 1024;
    QByteArray piece(qsizetype(kPiece), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = g_mime_stream_read(filtered.get(), piece.data(), kPiece);
        if (got <= 0)
            break;
        sink(piece.constData(), qint64(got));
        if (reached)
            reached(g_mime_stream_tell(source));
    }
}

// Where a leaf part's content starts in the message, or 0 when it has none.
qint64 contentOffset(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* source = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    return source ? source->bound_start : 0;
}

QByteArray decodedContent(GMimePart* part)
{
    QByteArray out;
    if (GMimeDataWrapper* content = g_mime_part_get_content(part)) {
        if (GMimeStream* source = g_mime_data_wrapper_get_stream(content);
            source && g_mime_stream_length(source) > 0)
            out.reserve(qsizetype(g_mime_stream_length(source)));
    }
    readDecoded(part, [&out](const char* data, qint64 size) { out.append(data, qsizetype(size)); });
    return out;
}

// Whether a message's lines end in CRLF, as its first header field's does.
bool crlfLines(GMimeMessage* message)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    if (!headers || g_mime_header_list_get_count(headers) == 0)
        return false;
    const char* raw = g_mime_header_get_raw_value(g_mime_header_list_get_header_at(headers, 0));
    const size_t length = raw ? strlen(raw) : 0;
    return length >= 2 && raw[length - 2] == '\r' && raw[length - 1] == '\n';
}

// Writes an embedded message as it stands in its part. GMime ends the lines it writes itself (the one
// after the header) in its own way unless told the message's own.
void writeMessage(GMimeMessage* inner, GMimeStream* stream)
{
    const std::unique_ptr<GMimeFormatOptions, decltype(&g_mime_format_options_free)> format(
        g_mime_format_options_new(), g_mime_format_options_free);
    g_mime_format_options_set_newline_format(format.get(), crlfLines(inner) ? GMIME_NEWLINE_FORMAT_DOS
                                                                            : GMIME_NEWLINE_FORMAT_UNIX);
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), format.get(), stream);
}

QByteArray messageBytes(GMimeMessage* inner)
{
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    writeMessage(inner, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

// An attachment of a parsed message, decoded from its part each time it is read. It shares the message,
// and with it the one copy of the message's bytes.
class PartContent final : public AttachmentContent {
public:
    // reached: told how far the measuring of the part's size has come.
    PartContent(std::shared_ptr<GMimeMessage> message, GMimeObject* part, const Reached& reached)
        : m_message(std::move(message)), m_part(part), m_size(measure(reached))
    {
    }

    qint64 size() const override { return m_size; }

    void read(const ByteSink& sink) const override
    {
        if (GMIME_IS_MESSAGE_PART(m_part)) {
            // Written out piece by piece as GMime serialises it: a large forwarded message is never
            // held whole.
            const SinkStream out(sink);
            writeMessage(g_mime_message_part_get_message(GMIME_MESSAGE_PART(m_part)), out.stream());
            out.rethrowIfFailed();
        } else {
            readDecoded(GMIME_PART(m_part), sink);
        }
    }

private:
    // The decoded size, counted without keeping the bytes; content that is not transfer-encoded is as
    // long as its stream.
    qint64 measure(const Reached& reached) const
    {
        if (GMIME_IS_PART(m_part)) {
            GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(m_part));
            if (!content || !g_mime_data_wrapper_get_stream(content))
                return 0;
            const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
            if (encoding != GMIME_CONTENT_ENCODING_BASE64 &&
                encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE &&
                encoding != GMIME_CONTENT_ENCODING_UUENCODE) {
                const gint64 length = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
                if (length >= 0)
                    return length;
            }
        }
        qint64 total = 0;
        const ByteSink count = [&total](const char*, qint64 size) { total += size; };
        if (GMIME_IS_PART(m_part))
            readDecoded(GMIME_PART(m_part), count, reached);
        else
            read(count);
        return total;
    }

    std::shared_ptr<GMimeMessage> m_message;
    GMimeObject* m_part; // a part of m_message's tree, which owns it
    qint64 m_size;
};

QString decodedText(GMimePart* part)
{
    if (GMIME_IS_TEXT_PART(part)) {
        const GString8 utf8(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        if (utf8)
            return QString::fromUtf8(utf8.get());
    }
    return QString::fromUtf8(decodedContent(part));
}

QString mimeType(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("application/octet-stream");
    const GString8 name(g_mime_content_type_get_mime_type(type));
    return text(name.get()).toLower();
}

bool isTnef(const QString& type, const QString& fileName)
{
    return type == QLatin1String("application/ms-tnef") || type == QLatin1String("application/vnd.ms-tnef") ||
           fileName.compare(QLatin1String("winmail.dat"), Qt::CaseInsensitive) == 0;
}

// Walks the MIME tree in order, filling the bodies and attachments of a message.
class BodyWalker {
public:
    // source: the message being walked, when its attachments are to be read only on demand; reached is
    // told how far into it the walk has come (sizing a large attachment takes a while).
    BodyWalker(MapiMessage& out, std::shared_ptr<GMimeMessage> source, Reached reached = {})
        : m_out(out), m_source(std::move(source)), m_reached(std::move(reached))
    {
    }

    void walk(GMimeObject* object, int depth)
    {
        if (!object || depth > kMaxDepth)
            return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i)
                walk(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            attachMessage(GMIME_MESSAGE_PART(object));
        } else if (GMIME_IS_PART(object)) {
            leaf(GMIME_PART(object));
        }
    }

private:
    void leaf(GMimePart* part)
    {
        if (m_reached)
            m_reached(contentOffset(part));
        GMimeObject* object = GMIME_OBJECT(part);
        const QString type = mimeType(object);
        const QString fileName = text(g_mime_part_get_filename(part));
        const char* disposition = g_mime_object_get_disposition(object);
        const bool attached =
            disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0;

        if (isTnef(type, fileName)) {
            if (readTnef(decodedContent(part)))
                return;
        } else if (!attached && fileName.isEmpty()) {
            if (type == QLatin1String("text/plain") && !m_out.properties.has(PR_BODY_W)) {
                m_out.properties.set(PropertyValue::string(PR_BODY_W, decodedText(part)));
                return;
            }
            if (type == QLatin1String("text/html") && !m_out.properties.has(PR_HTML)) {
                m_out.properties.set(PropertyValue::binary(PR_HTML, decodedText(part).toUtf8()));
                return;
            }
        }
        if (!attached && (type == QLatin1String("text/rtf") || type == QLatin1String("application/rtf")) &&
            !m_out.properties.has(PR_RTF_COMPRESSED)) {
            // Kept as read (the uncompressed form): it is compressed only where a file needs it.
            m_out.properties.set(PropertyValue::binary(
                PR_RTF_COMPRESSED, CompressedRtf::storeUncompressed(decodedContent(part))));
            return;
        }
        const QString contentId = text(g_mime_object_get_content_id(object));
        if (attached || !fileName.isEmpty())
            attachPart(fileName, type, object, contentId);
        else if (!contentId.isEmpty())
            keepInline(type, object, contentId); // an image of a multipart/related body, shown as cid:
    }

    // A TNEF part carries the sender's own rendering: its RTF body and its attachments. False when it
    // does not parse, so that it is kept as the file it is.
    bool readTnef(const QByteArray& bytes)
    {
        MapiMessage tnef;
        try {
            tnef = TnefReader::read(bytes);
        } catch (const MapiError&) {
            return false;
        }
        for (const PropertyTag tag : {PR_RTF_COMPRESSED, PR_BODY_W, PR_HTML}) {
            if (tnef.properties.has(tag) && !m_out.properties.has(tag))
                m_out.properties.set(tnef.properties.get(tag));
        }
        for (const MapiAttachment& attachment : tnef.attachments) {
            const PropertySet& p = attachment.properties;
            // Embedded messages and OLE objects carry no plain data; they are not shown as files.
            if (!p.has(PR_ATTACH_DATA_BIN))
                continue;
            const QString type = p.string(PR_ATTACH_MIME_TAG_W).trimmed().toLower();
            attach(p.string(PR_ATTACH_LONG_FILENAME_W),
                   type.isEmpty() ? QStringLiteral("application/octet-stream") : type,
                   {p.binary(PR_ATTACH_DATA_BIN), {}});
        }
        return true;
    }

    void attachMessage(GMimeMessagePart* part)
    {
        GMimeMessage* inner = g_mime_message_part_get_message(part);
        if (!inner)
            return;
        QString name = text(g_mime_object_get_content_disposition_parameter(GMIME_OBJECT(part), "filename"));
        if (name.isEmpty()) {
            name = text(g_mime_message_get_subject(inner)).simplified();
            name = (name.isEmpty() ? QStringLiteral("message") : name) + QStringLiteral(".eml");
        }
        attachPart(name, QStringLiteral("message/rfc822"), GMIME_OBJECT(part), {});
    }

    // The bytes of a part of the message: now, or (content) read from the part when asked for.
    struct PartBytes {
        QByteArray bytes;
        std::shared_ptr<const AttachmentContent> content;
    };

    PartBytes bytesOf(GMimeObject* part) const
    {
        if (m_source)
            return {{}, std::make_shared<PartContent>(m_source, part, m_reached)};
        if (GMIME_IS_MESSAGE_PART(part))
            return {messageBytes(g_mime_message_part_get_message(GMIME_MESSAGE_PART(part))), {}};
        return {decodedContent(GMIME_PART(part)), {}};
    }

    // A listed attachment. One the HTML body may show as well (it has a Content-ID) is an inline part
    // too, sharing its bytes.
    void attachPart(const QString& fileName, const QString& type, GMimeObject* part, const QString& contentId)
    {
        attach(fileName, type, bytesOf(part));
        if (!contentId.isEmpty()) {
            MapiAttachment shown = m_out.attachments.last();
            shown.properties.set(PropertyValue::string(PR_ATTACH_CONTENT_ID_W, contentId));
            m_out.inlineParts.append(shown);
        }
    }

    void keepInline(const QString& type, GMimeObject* part, const QString& contentId)
    {
        MapiAttachment shown;
        shown.properties.set(PropertyValue::string(PR_ATTACH_CONTENT_ID_W, contentId));
        setContent(shown, type, bytesOf(part));
        m_out.inlineParts.append(shown);
    }

    void attach(QString fileName, const QString& type, PartBytes content)
    {
        const qint32 number = qint32(m_out.attachments.size());
        if (fileName.isEmpty())
            fileName = QStringLiteral("attachment%1").arg(number + 1);
        MapiAttachment attachment;
        PropertySet& p = attachment.properties;
        p.set(PropertyValue::integer(PR_ATTACH_NUM, number));
        p.set(PropertyValue::integer(PR_ATTACH_METHOD, ATTACH_BY_VALUE));
        p.set(PropertyValue::string(PR_ATTACH_FILENAME_W, fileName));
        p.set(PropertyValue::string(PR_ATTACH_LONG_FILENAME_W, fileName));
        p.set(PropertyValue::string(PR_DISPLAY_NAME_W, fileName));
        setContent(attachment, type, std::move(content));
        m_out.attachments.append(attachment);
    }

    static void setContent(MapiAttachment& attachment, const QString& type, PartBytes content)
    {
        PropertySet& p = attachment.properties;
        p.set(PropertyValue::string(PR_ATTACH_MIME_TAG_W, type));
        const qint64 size = content.content ? content.content->size() : content.bytes.size();
        p.set(PropertyValue::integer(PR_ATTACH_SIZE, qint32(std::min<qint64>(size, INT32_MAX))));
        if (content.content)
            attachment.content = std::move(content.content);
        else
            p.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, content.bytes));
    }

    MapiMessage& m_out;
    std::shared_ptr<GMimeMessage> m_source;
    Reached m_reached;
};

// Whether the top of a message announces attachments, as far as its header tells. GMime files the
// Content-* header fields under the message's top part, which a header section alone still has.
bool headerAnnouncesAttachments(GMimeMessage* message)
{
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (!top)
        return false;
    const char* disposition = g_mime_object_get_disposition(top);
    if (disposition && g_ascii_strcasecmp(disposition, GMIME_DISPOSITION_ATTACHMENT) == 0)
        return true;
    GMimeContentType* type = g_mime_object_get_content_type(top);
    if (!type)
        return false;
    const QString media = text(g_mime_content_type_get_media_type(type)).toLower();
    const QString sub = text(g_mime_content_type_get_media_subtype(type)).toLower();
    if (media == QLatin1String("multipart"))
        return sub == QLatin1String("mixed");
    // A message that is one document (application/pdf, image/png, a TNEF part) is all attachment.
    return media != QLatin1String("text");
}

} // namespace

MapiMessage MimeMessageReader::read(const QByteArray& rfc5322, const StoreFacts& facts)
{
    const GObjectPtr<GMimeMessage> message = parse(rfc5322);
    MapiMessage out;
    readEnvelope(message.get(), facts, rfc5322.size(), out);
    BodyWalker(out, nullptr).walk(g_mime_message_get_mime_part(message.get()), 0);
    setFlags(out, facts, !out.attachments.isEmpty());
    return out;
}

MapiMessage MimeMessageReader::read(MessageBuffer& buffer, const StoreFacts& facts, const Progress& progress)
{
    GMimeLibrary::ensureInitialised();
    const qint64 byteCount = buffer.size();
    // The stream adopts the block: no copy of the bytes is made.
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(buffer.take()));
    std::shared_ptr<GMimeMessage> message;
    {
        const ParseProgressStream watched(stream.get(), [&progress](qint64 done, qint64 total) {
            if (progress)
                progress(Step::Parse, done, total);
        });
        try {
            message.reset(parse(watched.stream(), byteCount).release(), GObjectUnref());
        } catch (const MapiError&) {
            // A parse stopped early may look like no message at all: the stop is what happened.
            watched.rethrowIfStopped();
            throw;
        }
        watched.rethrowIfStopped();
    }
    MapiMessage out;
    readEnvelope(message.get(), facts, byteCount, out);
    const Reached reached = [&progress, byteCount](qint64 offset) {
        if (progress)
            progress(Step::Attachments, offset, byteCount);
    };
    BodyWalker(out, message, reached).walk(g_mime_message_get_mime_part(message.get()), 0);
    setFlags(out, facts, !out.attachments.isEmpty());
    return out;
}

MapiMessage MimeMessageReader::readHeader(const QByteArray& header, const StoreFacts& facts)
{
    const GObjectPtr<GMimeMessage> message = parse(header);
    MapiMessage out;
    readEnvelope(message.get(), facts, header.size(), out);
    setFlags(out, facts, headerAnnouncesAttachments(message.get()));
    return out;
}

} // namespace quorvel::transport::mapi
