#pragma once

#include "transport/mapi/MapiMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace quorvel::transport::mapi {

// A message written for a store or for sending: its bytes and the addresses it goes to, Bcc included
// (Bcc addresses are in no header, so a sender needs them from here).
struct ComposedMessage {
    QByteArray content;
    QString sender;
    QStringList envelopeRecipients;
    QString messageId; // the Message-ID header's value, angle brackets included
};

// Turns a MapiMessage into an Internet message, written by the transports' one MessageWriter (RFC 5322,
// MIME, CR LF line ends): From, To, Cc, Subject, Date, Message-ID and a UTF-8 text/plain body (a last
// line break added when missing), with each attachment as a base64 part under its file name. Line breaks
// in the subject, names and file names become blanks, so no property can add a header; an address that
// is not one throws MapiError MAPI_E_INVALID_PARAMETER naming it.
class MimeMessageWriter {
public:
    // Date is PR_CLIENT_SUBMIT_TIME, or now when the message has none.
    static ComposedMessage compose(const MapiMessage& message, const QDateTime& now);
    static QByteArray write(const MapiMessage& message, const QDateTime& now)
    {
        return compose(message, now).content;
    }
};

} // namespace quorvel::transport::mapi
