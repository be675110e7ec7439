#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel::transport {

// A message written out as it goes on the wire, with its envelope.
struct WrittenMessage {
    QByteArray content;     // the message, CR LF line ends, ready for the DATA command
    QString sender;         // the envelope sender
    QStringList recipients; // the envelope recipients
    bool attached = false;  // false when there was an attachment path but its file could not be read
    QString messageId;      // the Message-ID header's value, angle brackets included
};

} // namespace quorvel::transport
