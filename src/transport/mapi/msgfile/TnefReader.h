#pragma once

#include "transport/mapi/MapiMessage.h"

#include <QByteArray>

namespace quorvel::transport::mapi {

// Reads a TNEF stream (winmail.dat, application/ms-tnef): the message properties a mail client packed
// for another one (attMAPIProps: PR_RTF_COMPRESSED, PR_BODY, PR_SUBJECT, PR_HTML, ...; attSubject,
// attBody, attMessageClass) and its attachments (attAttachRendData starts one; attAttachTitle,
// attAttachData and attAttachment's properties fill it). 8-bit strings are decoded by the stream's code
// page and kept under their Unicode tags (PR_BODY becomes PR_BODY_W). Named, multi-valued and object
// properties are passed over. recipients stays empty.
class TnefReader {
public:
    // Throws MapiError MAPI_E_CORRUPT_DATA when the signature, a length or a checksum is wrong, or the
    // data ends inside an attribute or property.
    static MapiMessage read(const QByteArray& tnef);
};

} // namespace quorvel::transport::mapi
