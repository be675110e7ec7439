#pragma once

#include "transport/mapi/MapiMessage.h"
#include "transport/mapi/StoreFacts.h"

#include <QByteArray>
#include <functional>

namespace quorvel::transport::mapi {

class MessageBuffer;

// Turns a stored Internet message (RFC 5322 with MIME) into the layer's MapiMessage: subject, sender,
// recipients, times, flags, the plain, HTML and RTF bodies and the attachments. An RTF body comes from a
// text/rtf part or from a TNEF part (winmail.dat), whose attachments join the message's own.
class MimeMessageReader {
public:
    // The steps of reading a stored message: the MIME parse, then sizing the attachments (those that
    // are transfer-encoded are decoded to be counted, their bytes not kept).
    enum class Step { Parse, Attachments };
    // The bytes the parser has taken, or the place in the message that sizing has reached; total is the
    // message's size.
    using Progress = std::function<void(Step step, qint64 done, qint64 total)>;

    // The whole message. Content that is damaged or missing (no body, broken MIME, a TNEF part that does
    // not parse) gives what can be read; only bytes that are no message at all throw MapiError
    // MAPI_E_CORRUPT_DATA.
    static MapiMessage read(const QByteArray& rfc5322, const StoreFacts& facts);
    // The same for a message a store read into buffer, which the parse takes over: its bytes are held
    // once, and the attachments of its MIME parts are decoded only when their bytes are asked for
    // (MapiAttachment::content, which keeps the bytes alive as long as it is there). A large message
    // takes a while: progress is told how far the read has come, and may throw to stop it (the exception
    // then comes out of read).
    static MapiMessage read(MessageBuffer& buffer, const StoreFacts& facts, const Progress& progress = {});

    // The properties a folder listing shows, from the header section alone. PR_HASATTACH is judged from
    // the top Content-Type (multipart/mixed, a non-text single part, Content-Disposition: attachment).
    static MapiMessage readHeader(const QByteArray& header, const StoreFacts& facts);
};

} // namespace quorvel::transport::mapi
