#pragma once

#include "MapiMessage.h"
#include "StoreFacts.h"

#include <QByteArray>

namespace quorvel::transport::mapi {

// Turns a stored Internet message (RFC 5322 with MIME) into the layer's MapiMessage: subject, sender,
// recipients, times, flags, the plain, HTML and RTF bodies and the attachments. An RTF body comes from a
// text/rtf part or from a TNEF part (winmail.dat), whose attachments join the message's own.
class MimeMessageReader {
public:
    // The whole message. Content that is damaged or missing (no body, broken MIME, a TNEF part that does
    // not parse) gives what can be read; only bytes that are no message at all throw MapiError
    // MAPI_E_CORRUPT_DATA.
    static MapiMessage read(const QByteArray& rfc5322, const StoreFacts& facts);

    // The properties a folder listing shows, from the header section alone. PR_HASATTACH is judged from
    // the top Content-Type (multipart/mixed, a non-text single part, Content-Disposition: attachment).
    static MapiMessage readHeader(const QByteArray& header, const StoreFacts& facts);
};

} // namespace quorvel::transport::mapi
