/*
 * Builds an OutgoingMessage from a MapiMessage's properties, recipients and attachments, hands it
 * to MessageWriter::write, and returns the written bytes together with the envelope addresses
 * gathered along the way. Sender and recipient addresses pass through checkedAddress, which throws
 * through invalid(). The Unicode body is preferred over the 8-bit one. An attachment's type comes
 * from its MIME tag when that is a bare type/subtype, and otherwise from its file name.
 */
#include "transport/mapi/mime/MimeMessageWriter.h"

#include "transport/mapi/MapiError.h"
#include "transport/mime/MailAddressList.h"
#include "transport/mime/MessageWriter.h"

#include <QRegularExpression>

namespace quorvel::transport::mapi {

namespace {

[[noreturn]] void invalid(const QString& what)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Message writer");
    info.text = what;
    throw MapiError(MAPI_E_INVALID_PARAMETER, info);
}

// Returns the address unchanged when MailAddressList accepts it, and otherwise throws with the
// role and the address in the text. A recipient with an empty address is still checked, not
// skipped.
QString checkedAddress(const QString& address, const QString& role)
{
    if (!transport::MailAddressList::isValidAddress(address))
        invalid(QStringLiteral("The %1 address '%2' is not a valid e-mail address").arg(role, address));
    return address;
}

QString attachmentMimeType(const PropertySet& p, const QString& fileName)
{
    // After trimming, the tag must be one type/subtype pair and nothing else: "Text/HTML" passes
    // as "text/html", while "text/plain; charset=x" falls back to the file name's type.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    const QString tag = p.string(PR_ATTACH_MIME_TAG_W).trimmed();
    return token.match(tag).hasMatch() ? tag.toLower() : MessageWriter::contentTypeFor(fileName);
}

QString bodyText(const PropertySet& p)
{
    // PR_BODY_W wins whenever it is present, even when empty.
    if (p.has(PR_BODY_W))
        return p.string(PR_BODY_W);
    const PropertyValue eightBit = p.get(PR_BODY);
    if (eightBit.isError())
        return {};
    const QString asText = eightBit.toString();
    // When the 8-bit value has no string form, its raw bytes are read as Latin-1, one character
    // per byte.
    return asText.isEmpty() ? QString::fromLatin1(eightBit.toBinary()) : asText;
}

OutgoingMessage::Attachment attachmentOf(const MapiAttachment& attachment)
{
    const PropertySet& p = attachment.properties;
    // A long name of blanks only falls back to the short name; the type is judged on the
    // simplified name, so surrounding blanks do not hide the extension.
    QString name = p.string(PR_ATTACH_LONG_FILENAME_W);
    if (name.trimmed().isEmpty())
        name = p.string(PR_ATTACH_FILENAME_W);
    return {name, attachmentMimeType(p, name.simplified()).toLatin1(), attachment.data()};
}

} // namespace

ComposedMessage MimeMessageWriter::compose(const MapiMessage& message, const QDateTime& now)
{
    const PropertySet& p = message.properties;
    OutgoingMessage outgoing;
    const QString sender = p.string(PR_SENDER_EMAIL_ADDRESS_W).trimmed();
    if (!sender.isEmpty())
        outgoing.from = OutgoingMessage::Mailbox{p.string(PR_SENDER_NAME_W),
                                                 checkedAddress(sender, QStringLiteral("sender"))};

    QStringList envelope;
    for (const MapiRecipient& recipient : message.recipients) {
        const PropertySet& r = recipient.properties;
        // A missing type, or any type other than MAPI_CC and MAPI_BCC, puts the recipient in To.
        const qint32 type = r.has(PR_RECIPIENT_TYPE) ? r.integer(PR_RECIPIENT_TYPE) : MAPI_TO;
        const QString address =
            checkedAddress(r.string(PR_EMAIL_ADDRESS_W).trimmed(), QStringLiteral("recipient"));
        // Every recipient, Bcc included, enters the envelope in message order.
        envelope.append(address);
        const OutgoingMessage::Mailbox mailbox{r.string(PR_DISPLAY_NAME_W), address};
        if (type == MAPI_BCC)
            outgoing.bcc.append(address); // in the envelope only
        else if (type == MAPI_CC)
            outgoing.cc.append(mailbox);
        else
            outgoing.to.append(mailbox);
    }

    outgoing.subject = p.string(PR_SUBJECT_W);
    // Mail text ends with a line break; a single-part message would gain one when written anyway.
    outgoing.body = bodyText(p);
    // "Hi" becomes "Hi\n"; a body ending in "\r" is left alone and an empty body stays empty.
    if (!outgoing.body.isEmpty() && !outgoing.body.endsWith(u'\n') && !outgoing.body.endsWith(u'\r'))
        outgoing.body += u'\n';
    const QDateTime submitted = p.has(PR_CLIENT_SUBMIT_TIME) ? p.time(PR_CLIENT_SUBMIT_TIME) : now;
    // An invalid submit time falls back to now, like a missing one; either way the date is in UTC.
    outgoing.date = (submitted.isValid() ? submitted : now).toUTC();
    for (const MapiAttachment& attachment : message.attachments)
        outgoing.attachments.append(attachmentOf(attachment));

    const WrittenMessage written = MessageWriter::write(outgoing);
    return {written.content, written.sender, envelope, written.messageId};
}

} // namespace quorvel::transport::mapi
