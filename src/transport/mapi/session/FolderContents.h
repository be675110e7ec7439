#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/session/MapiTable.h"

namespace quorvel::transport::mapi {

class MapiSession;

// The contents table of one folder: a row per message with PR_ENTRYID, PR_HASATTACH, PR_MESSAGE_FLAGS,
// PR_SUBJECT_W, PR_MESSAGE_SIZE, PR_MESSAGE_DELIVERY_TIME, PR_CLIENT_SUBMIT_TIME and the sender, read
// from each message's header without fetching the message whole. A message whose header cannot be read
// (an empty or damaged file) is left out and named in unreadable(): one bad file does not hide the rest.
class FolderContents {
public:
    // Throws MapiError: MAPI_E_INVALID_ENTRYID for an entry that is no folder of this session's store,
    // MAPI_E_NOT_FOUND for a folder that is not there, and the store's errors.
    FolderContents(MapiSession& session, const EntryId& folder);

    MapiTable& table() { return m_table; }
    // One line per message left out: the folder, the message's name in the store, its size and why.
    const QStringList& unreadable() const { return m_unreadable; }

private:
    MapiTable m_table;
    QStringList m_unreadable;
};

} // namespace quorvel::transport::mapi
