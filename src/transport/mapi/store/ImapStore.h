#pragma once

#include "transport/mapi/store/MessageStore.h"
#include "transport/mapi/store/StoreAddress.h"

#include <memory>

namespace quorvel::transport::mapi {

// An IMAP mailbox ("imap://user@host:143" with STARTTLS, "imaps://user@host:993" with TLS from the
// start), spoken through libetpan's mailimap functions over one connection that lives as long as the
// object (logged out and closed by the destructor).
//
// The connection is always encrypted: a server on imap:// that does not offer STARTTLS is refused before
// anything is sent. The server's certificate must be valid for the host name (or IP address) and signed by
// a certificate the system trusts or one of the CA file (PEM); GnuTLS checks it, on the chain libetpan
// received, before the login. Connecting may take 15 s, each answer 60 s.
//
// The top folder "Inbox" is the server's INBOX; a folder path is joined with the server's hierarchy
// delimiter, its names spelled in modified UTF-7. A message's key is "UIDVALIDITY:UID"; a key whose
// UIDVALIDITY is no longer the folder's names no message (MAPI_E_NOT_FOUND).
class ImapStore : public MessageStore {
public:
    // Connects and logs in; throws MapiError (MAPI_E_NETWORK_ERROR for a server that cannot be reached or
    // verified, MAPI_E_LOGON_FAILED for refused credentials).
    ImapStore(const StoreAddress& address, const QString& password, const QString& caFile = {});
    ~ImapStore() override;
    ImapStore(const ImapStore&) = delete;
    ImapStore& operator=(const ImapStore&) = delete;

    QString uri() const override;

    QList<StoreFolder> subfolders(const QStringList& parent) override;
    void createFolder(const QStringList& path) override;
    bool folderExists(const QStringList& path) override;

    QList<StoredMessage> messages(const QStringList& folder) override;
    using MessageStore::readMessage;
    void readMessage(const QStringList& folder, const QString& key, MessageSink& sink) override;
    QString appendMessage(const QStringList& folder, const QByteArray& content, bool seen) override;
    void setSeen(const QStringList& folder, const QString& key, bool seen) override;
    void deleteMessage(const QStringList& folder, const QString& key) override;
    QString moveMessage(const QStringList& folder, const QString& key, const QStringList& target,
                        bool seen) override;

    // What the server told: its hierarchy delimiter (a null QChar for a flat server) and capabilities.
    QChar delimiter() const;
    bool hasCapability(const QString& name) const;

private:
    class Session;
    std::unique_ptr<Session> m_session;
};

} // namespace quorvel::transport::mapi
