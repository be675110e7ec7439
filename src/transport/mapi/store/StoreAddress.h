#pragma once

#include "transport/mapi/store/MessageStore.h"

#include <QString>
#include <memory>

namespace quorvel::transport::mapi {

// Where a profile's mail store is, as the profile writes it:
//   maildir:PATH                 a Maildir++ tree; ~ is the home folder, a relative PATH is taken from the
//                                base folder given to parse() (refused when there is none)
//   imap://USER@HOST[:PORT]      IMAP with STARTTLS (port 143); never continues unencrypted
//   imaps://USER@HOST[:PORT]     IMAP over TLS from the start (port 993)
// USER may hold "@" (the last one ends it) or be percent-encoded; HOST may be an IPv6 address in brackets.
class StoreAddress {
public:
    enum class Kind { Maildir, Imap, Imaps };

    // Throws MapiError (MAPI_E_INVALID_PARAMETER) naming the text when it is no store address.
    static StoreAddress parse(const QString& text, const QString& baseFolder = {});

    Kind kind() const { return m_kind; }
    bool isImap() const { return m_kind != Kind::Maildir; }
    QString path() const { return m_path; } // Maildir: the absolute root
    QString user() const { return m_user; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // The address in its full form: "maildir:/abs/path", "imap://user@host:143", ...
    QString uri() const;
    // The store asks for a password (IMAP) or not (Maildir).
    bool needsPassword() const { return isImap(); }

    // The store behind the address; caFile (PEM) adds certificates trusted besides the system's. For IMAP
    // this connects and logs in. Throws MapiError.
    std::unique_ptr<MessageStore> open(const QString& password = {}, const QString& caFile = {}) const;

    bool operator==(const StoreAddress&) const = default;

private:
    Kind m_kind = Kind::Maildir;
    QString m_path;
    QString m_user;
    QString m_host;
    quint16 m_port = 0;
};

} // namespace quorvel::transport::mapi
