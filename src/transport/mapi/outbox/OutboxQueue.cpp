/*
 * Lists and discards the messages in the Outbox of a session's store. For each stored message,
 * entries reads the header twice: through MimeMessageReader for the subject and the To addresses,
 * and through OutboxNote::read for the run tag and any refusal. From that it derives a state of
 * refused, sent or unsent. discard deletes an entry only when it is a message in the Outbox.
 * stateName gives the lowercase text shown for each state.
 */
#include "transport/mapi/outbox/OutboxQueue.h"

#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/session/MapiSession.h"

namespace quorvel::transport::mapi {

OutboxQueue::OutboxQueue(MapiSession& session) : m_session(session) {}

QList<OutboxQueue::Entry> OutboxQueue::entries()
{
    MessageStore& store = m_session.store();
    const QStringList outbox{MapiSession::kOutbox};
    QList<Entry> result;
    for (const StoredMessage& stored : store.messages(outbox)) {
        MapiMessage header;
        try {
            // When parsing fails, header stays default-constructed, so the subject and To come out
            // empty. The note and the state still come from the raw header and flags.
            header = MimeMessageReader::readHeader(stored.header, {stored.seen, stored.arrival, stored.size});
        } catch (const MapiError&) {
            // A header that is no message's still lists, without subject and addresses, to be discarded.
        }
        Entry entry;
        entry.id = {store.uri(), outbox, stored.key};
        entry.note = OutboxNote::read(stored.header);
        // A refusal is noted on a fresh copy, never read; a copy that stayed after its submission was
        // marked read instead of being moved.
        entry.state = !entry.note.refusal.isEmpty() ? State::Refused
                      : stored.seen                 ? State::Sent
                                                    : State::Unsent;
        entry.subject = header.properties.string(PR_SUBJECT_W);
        QStringList to;
        // Only To recipients are listed; Cc and Bcc are left out.
        for (const MapiRecipient& recipient : header.recipients)
            if (recipient.properties.integer(PR_RECIPIENT_TYPE) == MAPI_TO)
                to << recipient.properties.string(PR_EMAIL_ADDRESS_W);
        entry.to = to.join(QStringLiteral("; "));
        entry.arrival = stored.arrival;
        result << entry;
    }
    return result;
}

void OutboxQueue::discard(const EntryId& message)
{
    // The session's own check on the entry runs before the folder test.
    m_session.checkOwnEntry(message);
    // A folder entry, or a message in any other folder such as Sent Items, is refused with
    // MAPI_E_INVALID_ENTRYID.
    if (message.isFolder() || message.folder != QStringList{MapiSession::kOutbox}) {
        MapiErrorInfo info;
        info.component = QStringLiteral("Outbox");
        info.text =
            message.isFolder()
                ? QStringLiteral("The entry is the folder %1, not a message.").arg(message.folder.join(u'/'))
                : QStringLiteral("The message is in the folder %1, not in the Outbox.")
                      .arg(message.folder.join(u'/'));
        throw MapiError(MAPI_E_INVALID_ENTRYID, info);
    }
    m_session.deleteMessage(message);
}

QString OutboxQueue::stateName(State state)
{
    switch (state) {
    case State::Refused:
        return QStringLiteral("refused");
    case State::Sent:
        return QStringLiteral("sent");
    case State::Unsent:
        // Unsent breaks out of the switch to the final return, which also covers any value outside
        // the three listed.
        break;
    }
    return QStringLiteral("unsent");
}

} // namespace quorvel::transport::mapi
