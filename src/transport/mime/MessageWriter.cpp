// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mime/MessageWriter.h"

#include "common/QuorvelError.h"
#include "transport/mime/GMimeLibrary.h"
#include "transport/mime/GObjectPointers.h"
#include "transport/mime/MailAddressList.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <memory>
#include <optional>

namespace quorvel::transport {

namespace {

constexpr int kMaxLine = 76;
constexpr int kFoldAt = 78;

struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

// Every run of control characters (line breaks included) becomes one blank: a value must never end a
// header line and start another.
QString withoutControlCharacters(const QString& text)
{
    static const QRegularExpression controls(
        QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}\\x{85}\\x{2028}\\x{2029}]+"));
    QString cleaned = text;
    cleaned.replace(controls, QStringLiteral(" "));
    return cleaned;
}

// A display name or file name: control characters as blanks, blanks at the ends and in runs dropped.
QByteArray nameText(const QString& text)
{
    return withoutControlCharacters(text).simplified().toUtf8();
}

// GMime 3.2 writes the encoded-words of a long word past RFC 2047's 75 characters, and does not count
// the header's name on its first line, so text that needs encoding is encoded here instead.
bool needsEncodedWords(const QString& text, int nameLength)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return true;
    }
    // "=?" in plain text would be read back as the start of an encoded-word.
    if (text.contains(QLatin1String("=?")))
        return true;
    for (const QString& word : text.split(u' ')) {
        if (word.size() > kFoldAt - nameLength - 2)
            return true;
    }
    return false;
}

// Pieces of text whose UTF-8 forms are at most maxBytes long (the first at most firstMaxBytes), never
// split inside a character.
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

// The text as UTF-8 base64 encoded-words, one a line: "=?UTF-8?B?" + 60 base64 characters + "?=" is 72,
// within the 75 of RFC 2047; 45 bytes give 60. The first word shares its line with the header's name.
QByteArray encodedWords(const QString& text, int nameLength)
{
    const int firstBase64 = (kMaxLine - nameLength - 2 - 12) / 4 * 4;
    QByteArray out;
    for (const QByteArray& chunk : utf8Chunks(text, 45, std::max(3, firstBase64 / 4 * 3))) {
        if (!out.isEmpty())
            out += "\n "; // blanks between adjacent encoded-words are not part of the text
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    }
    return out;
}

void setSubject(GMimeMessage* message, const QString& subject)
{
    const QString text = withoutControlCharacters(subject);
    g_mime_message_set_subject(message, text.toUtf8().constData(), "utf-8");
    if (!needsEncodedWords(text, 7))
        return;
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), "Subject");
    g_mime_header_set_raw_value(header, (" " + encodedWords(text, 7) + "\n").constData());
}

void addMailbox(GMimeMessage* message, GMimeAddressType type, const OutgoingMessage::Mailbox& mailbox)
{
    const QByteArray name = nameText(mailbox.name);
    const QByteArray address = mailbox.address.toUtf8();
    g_mime_message_add_mailbox(message, type, name.isEmpty() || name == address ? nullptr : name.constData(),
                               address.constData());
}

GMimeDataWrapper* contentOf(const QByteArray& bytes)
{
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    return g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT);
}

GMimeObject* textPart(const QString& body)
{
    // Line ends become LF here and CR LF when written, whatever mix the text held. The text goes in as
    // UTF-8 bytes: g_mime_text_part_set_text() would pick a charset of its own.
    QString text = body;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    GObjectPtr<GMimeDataWrapper> content(contentOf(text.toUtf8()));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_text_part_set_charset(part, "UTF-8");
    // Quoted-printable whatever the text: it keeps lines short and 8-bit text 7-bit, and its line breaks
    // stay line breaks, written as CR LF like the rest of the message.
    g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(part);
}

GMimeObject* attachmentPart(const OutgoingMessage::Attachment& attachment)
{
    const qsizetype slash = attachment.contentType.indexOf('/');
    GMimePart* part = g_mime_part_new_with_type(attachment.contentType.left(slash).constData(),
                                                attachment.contentType.mid(slash + 1).constData());
    GObjectPtr<GMimeDataWrapper> content(contentOf(attachment.data));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    const QByteArray fileName = nameText(attachment.fileName);
    if (!fileName.isEmpty())
        g_mime_part_set_filename(part, fileName.constData());
    return GMIME_OBJECT(part);
}

QByteArray domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    return at < 0 ? QByteArrayLiteral("quorvel.invalid") : address.mid(at + 1).toUtf8();
}

QByteArray checkedContentType(const QString& type)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    if (!token.match(type).hasMatch())
        throw QuorvelError(QStringLiteral("'%1' is not a valid attachment content type").arg(type));
    return type.toLatin1();
}

} // namespace

WrittenMessage MessageWriter::write(const OutgoingMessage& message)
{
    GMimeLibrary::ensureInitialised();
    WrittenMessage written;
    GObjectPtr<GMimeMessage> mime(g_mime_message_new(FALSE));
    // The headers in the order a person reads them; GMime fills each in place as it is set.
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(mime.get()));
    for (const char* name : {"From", "To", "Cc", "Subject", "Date", "Message-ID", "MIME-Version"}) {
        const bool cc = qstrcmp(name, "Cc") == 0;
        if (!cc || !message.cc.isEmpty())
            g_mime_header_list_append(headers, name, "", nullptr);
    }

    if (message.from) {
        addMailbox(mime.get(), GMIME_ADDRESS_TYPE_FROM, *message.from);
        written.sender = message.from->address;
    }
    for (const OutgoingMessage::Mailbox& to : message.to) {
        addMailbox(mime.get(), GMIME_ADDRESS_TYPE_TO, to);
        written.recipients.append(to.address);
    }
    for (const OutgoingMessage::Mailbox& cc : message.cc) {
        addMailbox(mime.get(), GMIME_ADDRESS_TYPE_CC, cc);
        written.recipients.append(cc.address);
    }
    written.recipients += message.bcc;

    setSubject(mime.get(), message.subject);
    g_mime_object_set_header(GMIME_OBJECT(mime.get()), "Date", dateHeader(message.date).constData(), nullptr);
    // 32 hex digits of a random UUID: unique without a host name or a counter shared between threads,
    // and the form the send journal's readers know.
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128) + '@' + domainOf(written.sender);
    g_mime_message_set_message_id(mime.get(), id.constData());
    written.messageId = u'<' + QString::fromUtf8(id) + u'>';

    GObjectPtr<GMimeObject> body(textPart(message.body));
    if (message.attachments.isEmpty() && !message.alwaysMixed) {
        g_mime_message_set_mime_part(mime.get(), body.get());
    } else {
        GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_set_prologue(mixed.get(), "This is a multi-part message in MIME format.");
        g_mime_multipart_add(mixed.get(), body.get());
        for (const OutgoingMessage::Attachment& attachment : message.attachments) {
            GObjectPtr<GMimeObject> part(attachmentPart(attachment));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(mime.get(), GMIME_OBJECT(mixed.get()));
    }
    written.attached = !message.attachments.isEmpty();
    g_mime_object_set_header(GMIME_OBJECT(mime.get()), "MIME-Version", "1.0", nullptr);

    std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(mime.get()), options.get(), out.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    written.content = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    return written;
}

WrittenMessage MessageWriter::write(const MailMessage& message, const QDateTime& now)
{
    const QStringList senders = MailAddressList::parse(message.from, QStringLiteral("sender"));
    if (senders.size() != 1)
        throw QuorvelError(QStringLiteral("'%1' is not a single sender address").arg(message.from));
    OutgoingMessage outgoing;
    outgoing.from = OutgoingMessage::Mailbox{{}, senders.first()};
    for (const QString& recipient : MailAddressList::parse(message.to, QStringLiteral("recipient")))
        outgoing.to.append({{}, recipient});
    outgoing.subject = message.subject;
    outgoing.body = message.body;
    outgoing.date = now;
    outgoing.alwaysMixed = true;

    if (!message.attachmentPath.isEmpty()) {
        const QString fileName = fileNameOf(message.attachmentPath);
        const QByteArray type =
            checkedContentType(message.attachmentContentType.isEmpty() ? contentTypeFor(fileName)
                                                                       : message.attachmentContentType);
        std::optional<QByteArray> data = message.attachmentContent;
        if (!data) {
            QFile file(message.attachmentPath);
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray read = file.readAll();
                if (file.error() == QFileDevice::NoError)
                    data = std::move(read);
            }
        }
        if (data)
            outgoing.attachments.append({fileName, type, std::move(*data)});
    }
    return write(outgoing);
}

QString MessageWriter::contentTypeFor(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("application/pdf");
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

QString MessageWriter::fileNameOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QByteArray MessageWriter::dateHeader(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset);
    return c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? "-" : "+") + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

} // namespace quorvel::transport
