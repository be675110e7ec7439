#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::transport {

// An outgoing message as both transports describe it to MessageWriter: addresses already checked, the
// attachments' bytes at hand.
struct OutgoingMessage {
    struct Mailbox {
        QString name; // display name, may be empty
        QString address;
    };
    struct Attachment {
        QString fileName;
        QByteArray contentType; // "type/subtype", checked by the caller
        QByteArray data;
    };
    std::optional<Mailbox> from; // none: the message has no From header
    QList<Mailbox> to;
    QList<Mailbox> cc;
    QStringList bcc; // in the envelope only
    QString subject; // any text; control characters become blanks
    QString body;    // plain text; any line break style becomes CR LF
    QList<Attachment> attachments;
    QDateTime date;
    // multipart/mixed even when there is no attachment, so that the part tree does not depend on whether
    // an attachment's file could be read (what SMTP runs have always sent).
    bool alwaysMixed = false;
};

} // namespace quorvel::transport
