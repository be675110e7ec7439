#pragma once

#include "transport/mapi/EntryId.h"

#include <QString>
#include <optional>

namespace quorvel::transport::mapi {

class MapiSession;

// Finds a message of the store by its Message-ID, the one the send journal records for every message a
// run handed off: Sent Items first (where a sent message's copy is filed), then the Outbox (where a copy
// that could not be filed, or a refused message, stays), then the other folders. Only the header
// sections are read.
class MessageIdSearch {
public:
    struct Found {
        EntryId entry;
        QString subject;
        QString to;
        QString date; // as the folder list shows it
    };

    explicit MessageIdSearch(MapiSession& session) : m_session(session) {}

    // The first message with that Message-ID (with or without its angle brackets), or nothing. A folder
    // other than Sent Items and the Outbox that cannot be read is passed over; those two throw MapiError.
    std::optional<Found> find(const QString& messageId);

    // The Message-ID without blanks and angle brackets: how two spellings are compared.
    static QString bare(const QString& messageId);

private:
    std::optional<Found> findIn(const QStringList& folder, const QString& wanted);

    MapiSession& m_session;
};

} // namespace quorvel::transport::mapi
