#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::transport::mapi {

// A folder as a store lists it. path holds the names from the top of the mailbox, e.g.
// {"Sent Items"} or {"Projects", "2026"}.
struct StoreFolder {
    QStringList path;
    bool hasSubfolders = false;
};

// What a folder listing gives for each message without reading it whole.
struct StoredMessage {
    QString key;       // the store's own name of the message in its folder
    QByteArray header; // the message's header section (RFC 5322), up to and including the blank line
    quint32 size = 0;  // bytes of the whole message
    bool seen = false;
    QDateTime arrival; // UTC: when the store took it (IMAP INTERNALDATE, the Maildir file's time)
};

// Takes the bytes of a message as a store reads them, piece by piece and in order. An exception thrown
// from either call stops the read and goes on to the reader's caller (a cancelled open, for one).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // The message's size in bytes, told once before the first piece when the store knows it.
    virtual void expect(qint64 size) = 0;
    virtual void append(const char* data, qint64 size) = 0;
};

// A real mail store (Maildir on disk, an IMAP mailbox) holding RFC 5322 messages in named folders.
// Every failure throws MapiError with a code (MAPI_E_NOT_FOUND for a folder or message that is not
// there, MAPI_E_LOGON_FAILED for refused credentials, MAPI_E_NETWORK_ERROR for a server that cannot be
// reached or broke off, MAPI_E_DISK_ERROR for a file system error, MAPI_E_CORRUPT_STORE for a store
// that is not what it should be) and error information naming the store, the folder and the cause.
// Writes are atomic: a message is either whole in its folder or not there (Maildir writes to tmp/ and
// renames; IMAP APPEND is atomic).
class MessageStore {
public:
    virtual ~MessageStore() = default;

    // "maildir:/abs/path", "imap://user@host:port", "imaps://user@host:port".
    virtual QString uri() const = 0;

    // The folders directly below parent (empty: the top of the mailbox), in the store's order.
    virtual QList<StoreFolder> subfolders(const QStringList& parent) = 0;
    // Creates the folder (and any missing parent); an existing one is left as it is.
    virtual void createFolder(const QStringList& path) = 0;
    virtual bool folderExists(const QStringList& path) = 0;

    virtual QList<StoredMessage> messages(const QStringList& folder) = 0;
    // The whole message in one array.
    QByteArray readMessage(const QStringList& folder, const QString& key);
    // The whole message into sink as it arrives, so that a large one is held once and its reading can
    // be followed and stopped.
    virtual void readMessage(const QStringList& folder, const QString& key, MessageSink& sink) = 0;
    // Stores content as a new message of folder; returns its key.
    virtual QString appendMessage(const QStringList& folder, const QByteArray& content, bool seen) = 0;
    virtual void setSeen(const QStringList& folder, const QString& key, bool seen) = 0;
    // Removes the message for good.
    virtual void deleteMessage(const QStringList& folder, const QString& key) = 0;
    // Moves the message to another folder with the given read state; returns its key there.
    virtual QString moveMessage(const QStringList& folder, const QString& key, const QStringList& target,
                                bool seen) = 0;
};

} // namespace quorvel::transport::mapi
