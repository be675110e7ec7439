/*
 * Builds the full message text for a MailMessage by hand. build checks the sender and recipients
 * through MailAddressList, then takes the attachment bytes from the message or reads them from its
 * file. It writes the headers and a multipart/mixed body, passing every piece of free text through
 * MimeEncoding. The returned Result holds the envelope sender and recipients, the Message-ID,
 * whether the attachment went in, and the content.
 */
#include "transport/smtp/MimeMessageBuilder.h"

#include "common/QuorvelError.h"
#include "transport/MailAddressList.h"
#include "transport/smtp/MimeEncoding.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <optional>

namespace quorvel::transport {

namespace {

QByteArray header(const char* name, const QByteArray& value)
{
    return QByteArray(name) + ": " + value + "\r\n";
}

QByteArray uuidHex()
{
    // Id128 gives 32 hex digits without braces or dashes, so the value fits both the boundary and
    // the Message-ID's local part.
    return QUuid::createUuid().toByteArray(QUuid::Id128);
}

QByteArray checkedContentType(const QString& type)
{
    // Both halves must be MIME token characters, so a blank, a parameter or a line break throws
    // instead of reaching the Content-Type header.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    if (!token.match(type).hasMatch())
        throw QuorvelError(QStringLiteral("'%1' is not a valid attachment content type").arg(type));
    return type.toLatin1();
}

} // namespace

QString MimeMessageBuilder::contentTypeFor(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("application/pdf");
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

QString MimeMessageBuilder::fileNameOf(const QString& path)
{
    // lastIndexOf gives -1 when neither separator occurs, so cut + 1 is 0 and the whole path is
    // returned; "C:\dir/b.pdf" gives "b.pdf".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QByteArray MimeMessageBuilder::dateHeader(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    // Example: UTC+08:00 gives 28800 s, so offset is 480 minutes and the header ends "+0800";
    // UTC-03:30 gives -210 minutes and "-0330".
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset);
    return c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? "-" : "+") + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

MimeMessageBuilder::Result MimeMessageBuilder::build(const MailMessage& message, const QDateTime& now)
{
    Result result;
    // Exactly one parsed address is accepted; an empty list or several addresses throw.
    const QStringList senders = MailAddressList::parse(message.from, QStringLiteral("sender"));
    if (senders.size() != 1)
        throw QuorvelError(QStringLiteral("'%1' is not a single sender address").arg(message.from));
    result.sender = senders.first();
    result.recipients = MailAddressList::parse(message.to, QStringLiteral("recipient"));

    QByteArray attachmentPart;
    if (!message.attachmentPath.isEmpty()) {
        const QString fileName = fileNameOf(message.attachmentPath);
        const QByteArray type =
            checkedContentType(message.attachmentContentType.isEmpty() ? contentTypeFor(fileName)
                                                                       : message.attachmentContentType);
        // Content already held in the message takes precedence over the file. A file that fails to
        // open or read leaves data empty, so the message is built without the attachment and
        // attached stays false.
        std::optional<QByteArray> data = message.attachmentContent;
        if (!data) {
            QFile file(message.attachmentPath);
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray read = file.readAll();
                if (file.error() == QFileDevice::NoError)
                    data = std::move(read);
            }
        }
        if (data) {
            attachmentPart = "Content-Type: " + type + MimeEncoding::parameter("name", fileName) + "\r\n" +
                             "Content-Disposition: attachment" +
                             MimeEncoding::parameter("filename", fileName) + "\r\n" +
                             "Content-Transfer-Encoding: base64\r\n\r\n" + MimeEncoding::base64Lines(*data);
            result.attached = true;
        }
    }

    // Everything after the last "@" becomes the Message-ID's domain; without an "@", lastIndexOf
    // gives -1 and the whole address is used.
    const QByteArray domain = result.sender.mid(result.sender.lastIndexOf(QLatin1Char('@')) + 1).toLatin1();
    const QByteArray boundary = "=_quorvel_" + uuidHex(); // "=_" cannot occur in base64 or quoted-printable

    QByteArray out;
    out += header("From", result.sender.toLatin1());
    // Each further recipient goes on its own folded continuation line, so the To header stays
    // short however many recipients there are.
    out += header("To", result.recipients.join(QLatin1String(",\r\n ")).toLatin1());
    // 7 is the length of "Subject", so the first line of the folded value leaves room for the
    // name.
    out += header("Subject", MimeEncoding::headerText(message.subject, 7));
    out += header("Date", dateHeader(now));
    const QByteArray messageId = "<" + uuidHex() + "@" + domain + ">";
    result.messageId = QString::fromLatin1(messageId);
    out += header("Message-ID", messageId);
    out += header("MIME-Version", "1.0");
    out += header("Content-Type", "multipart/mixed;\r\n boundary=\"" + boundary + "\"");
    // Text before the first boundary is the MIME preamble, which MIME readers ignore.
    out += "\r\nThis is a multi-part message in MIME format.\r\n";

    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += MimeEncoding::quotedPrintable(message.body);
    // This CR LF belongs to the following boundary delimiter, so the body's last line gains no
    // extra line break.
    out += "\r\n";
    if (result.attached)
        out += "--" + boundary + "\r\n" + attachmentPart;
    out += "--" + boundary + "--\r\n";
    result.content = out;
    return result;
}

} // namespace quorvel::transport
