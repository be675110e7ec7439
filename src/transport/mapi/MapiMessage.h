#pragma once

#include "PropertySet.h"

#include <QList>

namespace quorvel::transport::mapi {

// One attachment: PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_FILENAME_W, PR_ATTACH_LONG_FILENAME_W,
// PR_DISPLAY_NAME_W, PR_ATTACH_SIZE, PR_ATTACH_MIME_TAG_W, PR_ATTACH_DATA_BIN (the bytes), and optionally
// PR_ATTACH_RENDERING / PR_RENDERING_POSITION.
struct MapiAttachment {
    PropertySet properties;
    bool operator==(const MapiAttachment&) const = default;
};

// One recipient: PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W ("SMTP"), PR_DISPLAY_NAME_W, PR_RECIPIENT_TYPE.
struct MapiRecipient {
    PropertySet properties;
    bool operator==(const MapiRecipient&) const = default;
};

// A whole message as the layer handles it between a store, a .msg file and the windows: the message's
// own properties (subject, class, bodies, sender, times, flags, size), its recipients and attachments.
struct MapiMessage {
    PropertySet properties;
    QList<MapiRecipient> recipients;
    QList<MapiAttachment> attachments;
    bool operator==(const MapiMessage&) const = default;
};

} // namespace quorvel::transport::mapi
