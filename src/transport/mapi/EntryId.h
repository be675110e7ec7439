#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::transport::mapi {

// The entry identifier of a folder or a message: opaque bytes to callers (windows keep them as node or
// row data, the command line prints them), made of the store's address, the folder's path from the top
// of the mailbox and, for a message, the store's own key for it (IMAP UID with UIDVALIDITY, Maildir
// unique name).
struct EntryId {
    QString storeUri;
    QStringList folder;
    QString messageKey; // empty for a folder

    bool isFolder() const { return messageKey.isEmpty(); }
    EntryId folderId() const { return {storeUri, folder, {}}; }

    QByteArray toBytes() const;
    // nullopt for bytes that are no entry identifier of this layer.
    static std::optional<EntryId> fromBytes(const QByteArray& bytes);

    // The printable form for the command line (base64url, no padding) and back.
    QString toText() const;
    static std::optional<EntryId> fromText(const QString& text);

    bool operator==(const EntryId&) const = default;
};

} // namespace quorvel::transport::mapi
