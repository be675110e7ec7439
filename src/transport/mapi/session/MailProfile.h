#pragma once

#include <QString>

namespace quorvel::transport::mapi {

// One mail profile: where the mailbox is kept (STORE), how messages are submitted (SUBMIT), and the
// credentials and trust that go with them. Read from a section of the profiles file (MailProfiles).
struct MailProfile {
    QString name;
    // "maildir:PATH", "imap://USER@HOST[:PORT]" (STARTTLS) or "imaps://USER@HOST[:PORT]".
    QString store;
    // "smtp://[USER@]HOST[:PORT]" or "smtps://[USER@]HOST[:PORT]"; empty: the profile cannot send.
    QString submit;
    // As the mail server settings spell it: "None", "Use StartTLS", or anything else for TLS. Empty
    // takes the URL's scheme: smtp:// means STARTTLS, smtps:// TLS from the start.
    QString sslMode;
    QString sender;   // the address the profile's messages are sent from
    QString caFile;   // extra trusted certificates (PEM) for the store and the submission server
    QString password; // plain text here; the file keeps it scrambled. Empty: asked for when needed.
};

} // namespace quorvel::transport::mapi
