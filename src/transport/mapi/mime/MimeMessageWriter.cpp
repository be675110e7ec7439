// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mapi/mime/MimeMessageWriter.h"

#include "transport/MailAddressList.h"
#include "transport/mapi/GObjectPointers.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/GMimeLibrary.h"

#include <QRegularExpression>
#include <memory>

namespace quorvel::transport::mapi {

namespace {

struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

struct DateTimeUnref {
    void operator()(GDateTime* date) const { g_date_time_unref(date); }
};

[[noreturn]] void invalid(const QString& what)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Message writer");
    info.text = what;
    throw MapiError(MAPI_E_INVALID_PARAMETER, info);
}

// Header text with every line break (and other control character) turned into a blank: a value from a
// property must never end a header line and start another.
QByteArray headerText(const QString& value)
{
    QString folded = value;
    for (QChar& c : folded)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return folded.simplified().toUtf8();
}

QString checkedAddress(const QString& address, const QString& role)
{
    if (!transport::MailAddressList::isValidAddress(address))
        invalid(QStringLiteral("The %1 address '%2' is not a valid e-mail address").arg(role, address));
    return address;
}

QString fallbackMimeType(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".pdf")))
        return QStringLiteral("application/pdf");
    if (lower.endsWith(QLatin1String(".txt")))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

QString attachmentMimeType(const PropertySet& p, const QString& fileName)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    const QString tag = p.string(PR_ATTACH_MIME_TAG_W).trimmed();
    return token.match(tag).hasMatch() ? tag.toLower() : fallbackMimeType(fileName);
}

QString bodyText(const PropertySet& p)
{
    if (p.has(PR_BODY_W))
        return p.string(PR_BODY_W);
    const PropertyValue eightBit = p.get(PR_BODY);
    if (eightBit.isError())
        return {};
    const QString asText = eightBit.toString();
    return asText.isEmpty() ? QString::fromLatin1(eightBit.toBinary()) : asText;
}

GMimeObject* textPart(const QString& body)
{
    // Line ends become LF here and CR LF when written, whatever mix the property held. The text goes in
    // as UTF-8 bytes: g_mime_text_part_set_text() would pick a charset of its own.
    QString text = body;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // Mail text ends with a line break; a single-part message would gain one when written anyway.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    const QByteArray utf8 = text.toUtf8();
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(utf8.constData(), size_t(utf8.size())));
    GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_text_part_set_charset(part, "utf-8");
    // Quoted-printable rather than base64 for text: its line breaks stay line breaks, so they are
    // written as CR LF like the rest of the message.
    GMimeContentEncoding encoding =
        g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64)
        encoding = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    g_mime_part_set_content_encoding(GMIME_PART(part), encoding);
    return GMIME_OBJECT(part);
}

GMimeObject* attachmentPart(const MapiAttachment& attachment)
{
    const PropertySet& p = attachment.properties;
    QString name = p.string(PR_ATTACH_LONG_FILENAME_W);
    if (name.trimmed().isEmpty())
        name = p.string(PR_ATTACH_FILENAME_W);
    const QByteArray fileName = headerText(name);
    const QByteArray type = attachmentMimeType(p, QString::fromUtf8(fileName)).toLatin1();
    const qsizetype slash = type.indexOf('/');

    GMimePart* part =
        g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData());
    const QByteArray bytes = attachment.data();
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    if (!fileName.isEmpty())
        g_mime_part_set_filename(part, fileName.constData());
    return GMIME_OBJECT(part);
}

QString domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    return at < 0 ? QStringLiteral("quorvel.invalid") : address.mid(at + 1);
}

} // namespace

ComposedMessage MimeMessageWriter::compose(const MapiMessage& message, const QDateTime& now)
{
    GMimeLibrary::ensureInitialised();
    const PropertySet& p = message.properties;
    ComposedMessage composed;
    GObjectPtr<GMimeMessage> mime(g_mime_message_new(TRUE));

    composed.sender = p.string(PR_SENDER_EMAIL_ADDRESS_W).trimmed();
    if (!composed.sender.isEmpty()) {
        checkedAddress(composed.sender, QStringLiteral("sender"));
        const QByteArray name = headerText(p.string(PR_SENDER_NAME_W));
        g_mime_message_add_mailbox(mime.get(), GMIME_ADDRESS_TYPE_FROM,
                                   name.isEmpty() || name == composed.sender.toUtf8() ? nullptr
                                                                                      : name.constData(),
                                   composed.sender.toUtf8().constData());
    }

    for (const MapiRecipient& recipient : message.recipients) {
        const PropertySet& r = recipient.properties;
        const qint32 type = r.has(PR_RECIPIENT_TYPE) ? r.integer(PR_RECIPIENT_TYPE) : MAPI_TO;
        const QString address =
            checkedAddress(r.string(PR_EMAIL_ADDRESS_W).trimmed(), QStringLiteral("recipient"));
        composed.envelopeRecipients.append(address);
        if (type == MAPI_BCC)
            continue; // in the envelope only
        const QByteArray name = headerText(r.string(PR_DISPLAY_NAME_W));
        g_mime_message_add_mailbox(mime.get(),
                                   type == MAPI_CC ? GMIME_ADDRESS_TYPE_CC : GMIME_ADDRESS_TYPE_TO,
                                   name.isEmpty() || name == address.toUtf8() ? nullptr : name.constData(),
                                   address.toUtf8().constData());
    }

    g_mime_message_set_subject(mime.get(), headerText(p.string(PR_SUBJECT_W)).constData(), "utf-8");

    const QDateTime submitted = p.has(PR_CLIENT_SUBMIT_TIME) ? p.time(PR_CLIENT_SUBMIT_TIME) : now;
    std::unique_ptr<GDateTime, DateTimeUnref> date(
        g_date_time_new_from_unix_utc((submitted.isValid() ? submitted : now).toSecsSinceEpoch()));
    g_mime_message_set_date(mime.get(), date.get());

    const std::unique_ptr<char, GFree> id(
        g_mime_utils_generate_message_id(domainOf(composed.sender).toUtf8().constData()));
    g_mime_message_set_message_id(mime.get(), id.get());
    composed.messageId = u'<' + QString::fromUtf8(id.get()) + u'>';

    GObjectPtr<GMimeObject> body(textPart(bodyText(p)));
    if (message.attachments.isEmpty()) {
        g_mime_message_set_mime_part(mime.get(), body.get());
    } else {
        GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), body.get());
        for (const MapiAttachment& attachment : message.attachments) {
            GObjectPtr<GMimeObject> part(attachmentPart(attachment));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }
    g_mime_object_set_header(GMIME_OBJECT(mime.get()), "MIME-Version", "1.0", nullptr);

    std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(mime.get()), options.get(), out.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    composed.content = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    return composed;
}

} // namespace quorvel::transport::mapi
