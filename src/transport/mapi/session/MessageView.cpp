/*
 * Turns a message read from the store, or one loaded from a file, into the texts, body and
 * attachment list the viewer shows, all worked out once in the constructors. loadBody chooses
 * which body to show and loadAttachments builds the list lines; the getters then only read
 * m_message, m_body and m_attachments. Saving copies an attachment's data or the whole message out
 * to a file.
 */
#include "transport/mapi/session/MessageView.h"

#include "common/OwnerOnlyFile.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/msgfile/RtfBody.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MapiSession.h"

#include <QLocale>

namespace quorvel::transport::mapi {

namespace {

QString kilobytes(qint64 bytes)
{
    // Whole kilobytes, rounded down and grouped by the locale: 1536 bytes give "1 K", 500 give "0
    // K".
    return QLocale().toString(qlonglong(bytes / 1024)) + QStringLiteral(" K");
}

QString withoutBrackets(QString contentId)
{
    contentId = contentId.trimmed();
    // Brackets come off only as a pair: "<a@b>" gives "a@b", while "<a@b" is kept as it is.
    if (contentId.startsWith(u'<') && contentId.endsWith(u'>'))
        contentId = contentId.mid(1, contentId.size() - 2).trimmed();
    return contentId;
}

} // namespace

// The message is read in the initialiser, so when reading throws nothing is loaded or marked;
// marking read comes last, after the body and attachments are built.
MessageView::MessageView(MapiSession& session, const EntryId& message,
                         const MapiSession::ReadProgress& progress)
    : m_message(session.openMessage(message, progress))
{
    loadBody();
    loadAttachments();
    // A store that cannot be written (a read-only Maildir) still shows its messages.
    try {
        session.setReadFlag(message, true);
    } catch (const MapiError& error) {
        m_markReadFailure = error;
    }
}

MessageView::MessageView(MapiMessage message) : m_message(std::move(message))
{
    loadBody();
    loadAttachments();
}

QString MessageView::messageClass() const
{
    const QString text = m_message.properties.string(PR_MESSAGE_CLASS_W);
    // A class that is present but empty stays empty; only an absent one gives "Not Defined".
    return m_message.properties.has(PR_MESSAGE_CLASS_W) ? text : QStringLiteral("Not Defined");
}

QString MessageView::subject() const
{
    // An empty Subject field is no subject either.
    const QString text = m_message.properties.string(PR_SUBJECT_W);
    return text.isEmpty() ? QStringLiteral("No Subject") : text;
}

QString MessageView::sender() const
{
    return m_message.properties.string(PR_SENDER_EMAIL_ADDRESS_W);
}

QString MessageView::recipients(qint32 type) const
{
    QStringList names;
    for (const MapiRecipient& recipient : m_message.recipients) {
        const PropertySet& r = recipient.properties;
        // A recipient with no type is counted as a To recipient.
        if ((r.has(PR_RECIPIENT_TYPE) ? r.integer(PR_RECIPIENT_TYPE) : MAPI_TO) != type)
            continue;
        const QString address = r.string(PR_EMAIL_ADDRESS_W);
        const QString name = r.string(PR_DISPLAY_NAME_W);
        // Name "Ann" with address "a@x" gives "Ann <a@x>"; a name equal to the address, or an
        // empty name, gives the address alone; no address gives the name.
        names << (name.isEmpty() || name == address ? address
                  : address.isEmpty()               ? name
                                                    : QStringLiteral("%1 <%2>").arg(name, address));
    }
    return names.join(QStringLiteral("; "));
}

QString MessageView::to() const
{
    return recipients(MAPI_TO);
}

QString MessageView::cc() const
{
    return recipients(MAPI_CC);
}

QString MessageView::date() const
{
    const PropertySet& p = m_message.properties;
    // The submit time is preferred; the delivery time is used only when it is absent.
    const PropertyTag tag = p.has(PR_CLIENT_SUBMIT_TIME) ? PR_CLIENT_SUBMIT_TIME : PR_MESSAGE_DELIVERY_TIME;
    return p.has(tag) ? FolderMessageList::dateText(p.time(tag).toLocalTime()) : QString();
}

QString MessageView::attachmentsLabel() const
{
    // With three attachments listed this gives "3"; the flag is consulted only when the list is
    // empty.
    if (!m_attachments.isEmpty())
        return QString::number(m_attachments.size());
    return m_message.properties.boolean(PR_HASATTACH) ? QStringLiteral("True") : QStringLiteral("False");
}

void MessageView::loadBody()
{
    const PropertySet& properties = m_message.properties;
    m_bodyKind = BodyKind::Plain;
    // The Unicode body is preferred over the 8-bit one.
    m_body = properties.has(PR_BODY_W) ? properties.string(PR_BODY_W) : properties.string(PR_BODY);
    if (properties.has(PR_RTF_COMPRESSED)) {
        // The RTF body wins over the plain one; a damaged one leaves the plain text shown.
        try {
            const RtfBody::Content rtf =
                RtfBody::fromRtf(CompressedRtf::decompress(properties.binary(PR_RTF_COMPRESSED)));
            const bool html = rtf.kind == RtfBody::Kind::Html;
            m_bodyKind = html ? BodyKind::Html : BodyKind::RichText;
            m_body = rtf.text;
            // Returning here keeps a PR_HTML body from replacing the RTF-derived one.
            return;
        } catch (const MapiError&) {
        }
    }
    // PR_HTML is read as UTF-8, and only when there is no Unicode plain body.
    if (properties.has(PR_HTML) && !properties.has(PR_BODY_W)) {
        m_bodyKind = BodyKind::Html;
        m_body = QString::fromUtf8(properties.binary(PR_HTML));
    }
}

void MessageView::loadAttachments()
{
    for (const MapiAttachment& attachment : std::as_const(m_message.attachments)) {
        const PropertySet& properties = attachment.properties;
        Attachment line;
        line.number = properties.integer(PR_ATTACH_NUM);
        line.method = properties.integer(PR_ATTACH_METHOD);
        // The stored size is used only together with a file name; otherwise the size comes from
        // the attachment's data. "a.pdf" with PR_ATTACH_SIZE 2048 reads "a.pdf -> 2 K".
        if (properties.has(PR_ATTACH_FILENAME_W) && properties.has(PR_ATTACH_SIZE)) {
            line.name = properties.string(PR_ATTACH_FILENAME_W);
            line.line = line.name + QStringLiteral(" -> ") + kilobytes(properties.integer(PR_ATTACH_SIZE));
        } else {
            line.name = properties.has(PR_ATTACH_FILENAME_W) ? properties.string(PR_ATTACH_FILENAME_W)
                                                             : QStringLiteral("No Name");
            line.line = line.name + QStringLiteral(" -> ") + kilobytes(attachment.dataSize());
        }
        m_attachments.append(line);
    }
}

std::optional<QByteArray> MessageView::inlinePart(const QString& contentId) const
{
    const QString wanted = withoutBrackets(contentId);
    if (wanted.isEmpty())
        return std::nullopt;
    // A message read from a store keeps them apart; a message file marks its attachments.
    for (const QList<MapiAttachment>* parts : {&m_message.inlineParts, &m_message.attachments}) {
        for (const MapiAttachment& part : *parts) {
            if (part.properties.has(PR_ATTACH_CONTENT_ID_W) && part.hasData() &&
                withoutBrackets(part.properties.string(PR_ATTACH_CONTENT_ID_W)) == wanted)
                return part.data();
        }
    }
    return std::nullopt;
}

void MessageView::saveAttachment(qint32 number, const QString& path) const
{
    for (const MapiAttachment& attachment : m_message.attachments) {
        if (attachment.properties.integer(PR_ATTACH_NUM) != number)
            continue;
        // The first attachment with that number decides: without data the search ends and the
        // not-found error below is thrown.
        if (!attachment.hasData())
            break;
        // Straight from the message to the file: a large attachment is never held whole.
        OwnerOnlyFile::write(path,
                             [&attachment](const OwnerOnlyFile::Sink& sink) { attachment.readData(sink); });
        return;
    }
    MapiErrorInfo info;
    info.component = QStringLiteral("Message");
    info.text = QStringLiteral("The message has no attachment number %1 with data.").arg(number);
    throw MapiError(MAPI_E_NOT_FOUND, info);
}

QString MessageView::proposedFileName(const QString& subject)
{
    // Room for ".msg" within the usual 255-character limit of a file name.
    constexpr qsizetype kMaxStem = 251;
    // 251 characters plus ".msg" keep the name within 255; the replacements below swap one
    // character for one and leave the length alone. "Re: Q3/Q4" becomes "Re_ Q3_Q4.msg".
    QString stem = subject.isEmpty() ? QStringLiteral("MAPI_MESSAGE_FROM_BRALTE") : subject.left(kMaxStem);
    QString name = stem + QStringLiteral(".msg");
    for (const QChar forbidden : {u':', u'\\', u'/'})
        name.replace(forbidden, u'_');
    return name;
}

void MessageView::saveMessage(const QString& path) const
{
    // A copy, so the shown message keeps the properties dropped from the file.
    MapiMessage copy = m_message;
    for (const PropertyTag tag :
         {PR_ACCESS, PR_RTF_SYNC_BODY_COUNT, PR_RTF_SYNC_BODY_CRC, PR_RTF_SYNC_BODY_TAG_W,
          PR_RTF_SYNC_PREFIX_COUNT, PR_RTF_SYNC_TRAILING_COUNT})
        copy.properties.remove(tag);
    OutlookMsgFile::write(copy, path);
}

} // namespace quorvel::transport::mapi
