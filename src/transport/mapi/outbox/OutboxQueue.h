#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/outbox/OutboxNote.h"

#include <QDateTime>
#include <QList>

namespace quorvel::transport::mapi {

class MapiSession;

// What waits in the Outbox of a session's store, each message with the note the hand-off left on it
// (whom the run made it for, why it was refused), read from the messages' headers alone.
class OutboxQueue {
public:
    // What became of a message in the Outbox.
    enum class State {
        Unsent,  // saved, never taken by the submission server
        Refused, // the submission server (or the hand-off before it) refused it: the note says why
        Sent,    // sent, but its copy could not be filed in Sent Items (it is marked read)
    };
    struct Entry {
        EntryId id;
        OutboxNote note;
        State state = State::Unsent;
        QString subject;
        QString to;        // the To addresses, "; "-separated
        QDateTime arrival; // UTC: when the store took the copy
    };

    explicit OutboxQueue(MapiSession& session);

    // The Outbox's messages, oldest first. Throws the store's MapiError.
    QList<Entry> entries();
    // Removes one message of the Outbox for good. Throws MapiError: MAPI_E_INVALID_ENTRYID for an entry
    // of another store or folder (the Outbox only is kept here), MAPI_E_NOT_FOUND when it is gone.
    void discard(const EntryId& message);

    // "unsent", "refused", "sent": the words the command line shows.
    static QString stateName(State state);

private:
    MapiSession& m_session;
};

} // namespace quorvel::transport::mapi
