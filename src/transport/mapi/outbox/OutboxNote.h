#pragma once

#include "transport/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::transport::mapi {

// What the hand-off notes on the copy of a message it keeps in the Outbox, in header fields of its own
// (X-Quorvel-Company, -Employee, -Period, -Cycle, -Kind, -Refusal) so that the note lasts as long as the
// stored message: the run tag of the message and, once the submission was refused, why. Only the stored
// copy carries them; the submitted message has none.
struct OutboxNote {
    std::optional<MailMessage::RunTag> tag;
    QString refusal; // empty: not refused

    bool isEmpty() const { return !tag && refusal.isEmpty(); }

    // The header lines to put before the message's own header, CR LF ended; nothing for an empty note.
    // Values are percent-encoded (UTF-8) and folded, so any text fits in a header field.
    QByteArray headerLines() const;
    // The note a stored message's header section holds; an empty one for a message without these fields.
    static OutboxNote read(const QByteArray& header);

    bool operator==(const OutboxNote&) const = default;
};

} // namespace quorvel::transport::mapi
