/*
 * Builds one message in the Outbox of a session's store and carries it through submission. The
 * constructor checks that the Outbox exists and stamps the sent-mail folder id. loadFrom and
 * attachFile fill m_message. save validates the fields, resolves the three address fields,
 * composes the MIME bytes into m_saved, and stores them behind the OutboxNote header lines,
 * replacing any earlier copy. submit sends exactly m_saved and files the copy in Sent Items;
 * noteRefusal rewrites the Outbox copy with the refusal in its note. save must come first: submit
 * and noteRefusal throw while the entry key is empty.
 */
#include "transport/mapi/outbox/OutboxMessage.h"

#include "transport/mapi/mime/MimeMessageWriter.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/mapi/session/ProfileSubmission.h"
#include "transport/mime/MailAddressList.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace quorvel::transport::mapi {

namespace {

// A refusal is named by who refused: the server's own reply (a refused recipient, sender or message, or a
// refused login) is no network error; only a connection that failed or went silent is.
HResult submissionFailureCode(const SendResult& result)
{
    // Only a code from 200 to 599 counts as the server's own reply. A code of 0 from a connection
    // that never answered, or any answer that was lost, maps to a network error.
    const bool serverReply = result.code >= 200 && result.code < 600;
    if (!serverReply || result.answerLost)
        return MAPI_E_NETWORK_ERROR;
    // These three reply codes are taken as a refused login.
    if (result.code == 530 || result.code == 534 || result.code == 535)
        return MAPI_E_LOGON_FAILED;
    // Any other 4xx reply is reported as busy. For example, 451 gives MAPI_E_BUSY, while 550 falls
    // through to MAPI_E_CALL_FAILED.
    if (result.code < 500)
        return MAPI_E_BUSY;
    return MAPI_E_CALL_FAILED;
}

// Leading and trailing characters with codes 0 to 32 go, as the address and subject fields trim them.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString sizeText(qint64 bytes)
{
    // The division truncates: 1023 gives " (1023 bytes)", 1536 gives " (1 KB)" and 2500 gives " (2
    // KB)".
    if (bytes < 1024)
        return QStringLiteral(" (%1 bytes)").arg(bytes);
    return QStringLiteral(" (%1 KB)").arg(bytes / 1024);
}

MapiRecipient recipient(const QString& name, qint32 type)
{
    // The address also serves as the display name, and the address type is fixed to SMTP.
    MapiRecipient entry;
    entry.properties.set(PropertyValue::string(PR_EMAIL_ADDRESS_W, name));
    entry.properties.set(PropertyValue::string(PR_ADDRTYPE_W, QStringLiteral("SMTP")));
    entry.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
    entry.properties.set(PropertyValue::integer(PR_RECIPIENT_TYPE, type));
    return entry;
}

MapiErrorInfo info(const QString& component, const QString& text)
{
    MapiErrorInfo result;
    result.component = component;
    result.text = text;
    return result;
}

} // namespace

// m_created is taken once, so every later save of this message stamps the same client submit time
// and composes with the same date.
OutboxMessage::OutboxMessage(MapiSession& session)
    : m_session(session), m_created(QDateTime::currentDateTimeUtc())
{
    if (!session.store().folderExists({MapiSession::kOutbox}))
        throw MapiError(MAPI_E_NOT_FOUND,
                        info(QStringLiteral("Message store"),
                             QStringLiteral("The store %1 has no Outbox.").arg(session.store().uri())));
    // loadFrom carries this id over when it replaces the whole message.
    m_message.properties.set(PropertyValue::binary(PR_SENTMAIL_ENTRYID, session.sentItemsId().toBytes()));
    m_message.properties.set(PropertyValue::string(PR_MESSAGE_CLASS_W, QStringLiteral("IPM.Note")));
}

QString OutboxMessage::loadFrom(const MapiMessage& message)
{
    // The sent-mail id is kept aside before the assignment overwrites every property, then set
    // again below, so a loaded message still files into this session's Sent Items.
    const QByteArray sentItems = m_message.properties.binary(PR_SENTMAIL_ENTRYID);
    m_message = message;
    // The source's recipients and sender identity are dropped; save and the profile supply new
    // ones.
    m_message.recipients.clear();
    for (const PropertyTag tag :
         {PR_SENDER_ADDRTYPE_W, PR_SENDER_EMAIL_ADDRESS_W, PR_SENDER_ENTRYID, PR_SENDER_NAME_W,
          PR_SENDER_SEARCH_KEY, PR_SENT_REPRESENTING_ADDRTYPE_W, PR_SENT_REPRESENTING_EMAIL_ADDRESS_W,
          PR_SENT_REPRESENTING_ENTRYID, PR_SENT_REPRESENTING_NAME_W, PR_SENT_REPRESENTING_SEARCH_KEY})
        m_message.properties.remove(tag);
    m_message.properties.set(PropertyValue::binary(PR_SENTMAIL_ENTRYID, sentItems));
    // The prefix has no space after it: the subject "Payslip" gives "Fw:Payslip".
    return QStringLiteral("Fw:") + message.properties.string(PR_SUBJECT_W);
}

std::optional<QString> OutboxMessage::attachFile(const QString& path)
{
    const QFileInfo fileInfo(path);
    // An empty path or a missing file is not an error; only a file that exists but cannot be read
    // throws.
    if (path.isEmpty() || !fileInfo.exists())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuorvelError(QStringLiteral("Cannot read the attachment %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw QuorvelError(QStringLiteral("Cannot read the attachment %1: %2").arg(path, file.errorString()));

    const QString name = fileInfo.fileName();
    MapiAttachment attachment;
    // The attachment number is the count before appending, so the first attachment gets 0 and the
    // second gets 1.
    attachment.properties.set(PropertyValue::integer(PR_ATTACH_NUM, qint32(m_message.attachments.size())));
    attachment.properties.set(PropertyValue::integer(PR_ATTACH_METHOD, ATTACH_BY_VALUE));
    attachment.properties.set(PropertyValue::string(PR_ATTACH_LONG_FILENAME_W, name));
    attachment.properties.set(PropertyValue::string(PR_ATTACH_FILENAME_W, name));
    attachment.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
    attachment.properties.set(PropertyValue::integer(PR_ATTACH_SIZE, qint32(data.size())));
    attachment.properties.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, data));
    m_message.attachments.append(attachment);
    // A 2500-byte "slip.pdf" yields "slip.pdf (2 KB);".
    return name + sizeText(data.size()) + QLatin1Char(';');
}

QStringList OutboxMessage::splitRecipients(const QString& text)
{
    // Trace of "a@x; ;b@x;": the trailing ";" is chopped, then the loop yields "a@x", "" and
    // "b@x". The empty name is kept for resolveRecipients to skip.
    QString rest = trimControls(text);
    if (rest.endsWith(u';'))
        rest.chop(1);
    QStringList names;
    // A text without ";" gives a single name, or no name at all when the text is empty.
    if (!rest.contains(u';')) {
        if (!rest.isEmpty())
            names << rest;
        return names;
    }
    qsizetype separator = 0;
    while ((separator = rest.indexOf(u';')) >= 0) {
        names << trimControls(rest.left(separator));
        rest = rest.mid(separator + 1);
    }
    // The part after the last ";" is added only when it is not empty.
    if (!trimControls(rest).isEmpty())
        names << trimControls(rest);
    return names;
}

QStringList OutboxMessage::recipientList(const QString& text)
{
    // Builds the list by insertion into sorted order, dropping repeats. "B@x;a@x;b@X" gives "a@x",
    // "B@x": the first spelling seen of a name is the one kept.
    QStringList sorted;
    for (const QString& name : splitRecipients(text)) {
        const bool known = std::any_of(sorted.cbegin(), sorted.cend(), [&name](const QString& other) {
            return other.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        const auto at =
            std::lower_bound(sorted.begin(), sorted.end(), name, [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
        sorted.insert(at, name);
    }
    return sorted;
}

void OutboxMessage::resolveRecipients(const QString& to, const QString& cc, const QString& bcc)
{
    QList<MapiRecipient> resolved;
    // The fields go in order To, Cc, Bcc, so the resolved recipients are grouped by type in that
    // order.
    const std::pair<const QString*, qint32> fields[] = {{&to, MAPI_TO}, {&cc, MAPI_CC}, {&bcc, MAPI_BCC}};
    for (const auto& [text, type] : fields) {
        for (const QString& name : recipientList(*text)) {
            // An empty name (two ";" in a row) resolves to nothing; anything else must be an address.
            if (name.isEmpty())
                continue;
            // The first invalid name throws before m_message.recipients is assigned, so a failure
            // never leaves a partial list behind.
            if (!MailAddressList::isValidAddress(name))
                throw MapiError(MAPI_E_NOT_FOUND,
                                info(QStringLiteral("Address book"),
                                     QStringLiteral("'%1' is not an e-mail address.").arg(name)));
            resolved.append(recipient(name, type));
        }
    }
    m_message.recipients = resolved;
}

OutboxMessage::SaveOutcome OutboxMessage::save(const QString& subject, const QString& to, const QString& cc,
                                               const QString& bcc, const QString& body,
                                               std::optional<MapiError>* resolveFailure)
{
    // Both checks run before any property is touched. An outcome other than Saved leaves the
    // message and any copy already stored as they were.
    const QString trimmedSubject = trimControls(subject);
    if (trimmedSubject.isEmpty())
        return SaveOutcome::MissingSubject;
    // Only To must be present; Cc and Bcc may be empty.
    if (trimControls(to).isEmpty())
        return SaveOutcome::MissingRecipient;

    PropertySet& properties = m_message.properties;
    properties.set(PropertyValue::string(PR_BODY_W, body));
    properties.set(PropertyValue::string(PR_SUBJECT_W, trimmedSubject));
    properties.set(PropertyValue::string(PR_CONVERSATION_TOPIC_W, trimmedSubject));
    properties.set(PropertyValue::string(PR_MESSAGE_CLASS_W, QStringLiteral("IPM.Note")));
    // The sender address is set only when the profile has one; otherwise whatever the message
    // already holds stays.
    if (!m_session.profile().sender.isEmpty())
        properties.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, m_session.profile().sender));
    properties.set(PropertyValue::time(PR_CLIENT_SUBMIT_TIME, m_created));
    // A resolution failure does not stop the save: the message is stored without recipients. The
    // error reaches the caller only when a pointer was given.
    try {
        resolveRecipients(to, cc, bcc);
    } catch (const MapiError& error) {
        m_message.recipients.clear();
        if (resolveFailure)
            *resolveFailure = error;
    }

    // m_saved holds the composed bytes and their envelope, which submit sends unchanged. The
    // note's header lines are added only to the stored bytes.
    m_saved = MimeMessageWriter::compose(m_message, m_created);
    MessageStore& store = m_session.store();
    const QString key =
        store.appendMessage({MapiSession::kOutbox}, m_note.headerLines() + m_saved.content, false);
    if (!m_entry.messageKey.isEmpty())
        store.deleteMessage(m_entry.folder, m_entry.messageKey);
    m_entry = {store.uri(), {MapiSession::kOutbox}, key};
    return SaveOutcome::Saved;
}

void OutboxMessage::requireProfileSender() const
{
    // Whitespace alone counts as no sender.
    if (!m_session.profile().sender.trimmed().isEmpty())
        return;
    throw MapiError(MAPI_E_UNCONFIGURED,
                    info(QStringLiteral("Mail profile"),
                         QStringLiteral("The mail profile \"%1\" has no sender address (key SENDER): the "
                                        "message would go without a From address and with an empty "
                                        "envelope sender, so nothing was sent. Set SENDER=ADDRESS in the "
                                        "profile's section of the profiles file.")
                             .arg(m_session.profile().name)));
}

std::optional<MapiError> OutboxMessage::submit(ProfileSubmission& submission)
{
    if (m_entry.messageKey.isEmpty())
        throw MapiError(MAPI_E_INVALID_OBJECT,
                        info(QStringLiteral("Outbox"),
                             QStringLiteral("The message was not saved before it was submitted.")));
    // What was stored is what goes out, without the note: the saved bytes and their envelope, Bcc
    // included.
    // Never a message without a sender: a relay may take it, and its bounces would go nowhere.
    if (m_saved.sender.trimmed().isEmpty())
        throw SubmissionRefused(
            MAPI_E_UNCONFIGURED,
            info(QStringLiteral("Mail profile"),
                 QStringLiteral("The message has no sender address (key SENDER of the mail profile \"%1\"); "
                                "it stays in the Outbox.")
                     .arg(m_session.profile().name)),
            false);
    // The envelope comes from the saved composition, so Bcc recipients are included even though
    // they are absent from the header.
    const QStringList& envelope = m_saved.envelopeRecipients;
    if (envelope.isEmpty())
        throw SubmissionRefused(
            MAPI_E_NO_RECIPIENTS,
            info(QStringLiteral("Outbox"),
                 QStringLiteral("The message has no recipients; it stays in the Outbox.")),
            false);

    const SendResult result = submission.submit(m_saved.content, m_saved.sender, envelope);
    if (!result.ok) {
        // The refusal text names the whole envelope, joined by ", ". The raw reply code is kept as
        // lowLevelError.
        MapiErrorInfo refused =
            info(QStringLiteral("Mail submission"), result.refusalText(envelope.join(QStringLiteral(", "))));
        refused.lowLevelError = qint32(result.code);
        // m_entry is left unchanged, so the copy stays in the Outbox, where noteRefusal can still
        // find it.
        throw SubmissionRefused(submissionFailureCode(result), refused, result.relayFailure,
                                result.answerLost);
    }
    MessageStore& store = m_session.store();
    try {
        const QString sentKey =
            store.moveMessage(m_entry.folder, m_entry.messageKey, {MapiSession::kSentItems}, true);
        // From here on, m_entry names the copy in Sent Items.
        m_entry = {store.uri(), {MapiSession::kSentItems}, sentKey};
    } catch (const MapiError& filing) {
        // Sent is sent: the copy stays, read, so that it tells from an unsent one; a store that cannot
        // mark it either has already said what is wrong.
        try {
            // m_entry still names the Outbox copy at this point. OutboxQueue reads a seen copy
            // without a refusal as Sent.
            store.setSeen(m_entry.folder, m_entry.messageKey, true);
        } catch (const MapiError&) {
        }
        // The filing error is returned rather than thrown, so the caller counts the message as
        // sent and does not submit it again.
        return filing;
    }
    return std::nullopt;
}

void OutboxMessage::noteRefusal(const QString& refusal)
{
    if (m_entry.messageKey.isEmpty())
        throw MapiError(MAPI_E_INVALID_OBJECT,
                        info(QStringLiteral("Outbox"),
                             QStringLiteral("The message was not saved before its refusal was noted.")));
    // The change is made on a copy of the note, so m_note and m_entry change only after both store
    // steps have succeeded.
    OutboxNote note = m_note;
    note.refusal = refusal;
    MessageStore& store = m_session.store();
    // The new copy holds the same bytes that were saved, now behind header lines that include the
    // refusal.
    const QString key = store.appendMessage(m_entry.folder, note.headerLines() + m_saved.content, false);
    try {
        // When the old copy cannot be deleted, the new copy is removed and the error is rethrown,
        // so the Outbox keeps exactly one copy.
        store.deleteMessage(m_entry.folder, m_entry.messageKey);
    } catch (const MapiError&) {
        // Never two copies of one message in the Outbox: the old one stays, without the note.
        store.deleteMessage(m_entry.folder, key);
        throw;
    }
    m_note = note;
    m_entry.messageKey = key;
}

} // namespace quorvel::transport::mapi
