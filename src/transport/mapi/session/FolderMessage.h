#pragma once

#include "transport/mapi/EntryId.h"

#include <QDateTime>
#include <QString>

namespace quorvel::transport::mapi {

// One message of the listed folder, as the mailbox browser keeps it. A property the row lacks leaves
// its field false, empty or 0.
struct FolderMessage {
    bool hasAttachment = false;
    QString subject;
    QString to;             // the display names (or addresses) of the To recipients, "; " between them
    quint32 size = 0;       // bytes
    QDateTime deliveryTime; // local time
    QByteArray entryId;
    quint32 flags = 0; // bit 0 set: read

    bool isRead() const { return (flags & 1u) != 0; }
};

} // namespace quorvel::transport::mapi
