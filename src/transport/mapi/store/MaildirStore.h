#pragma once

#include "transport/mapi/store/MessageStore.h"

namespace quorvel::transport::mapi {

// A Maildir++ folder tree on disk ("maildir:/abs/path"), as Dovecot, Courier, mutt and Thunderbird keep
// it: the top folder "Inbox" is the root maildir itself (cur/ new/ tmp/), the folder {"Sent Items"} is
// the maildir ".Sent Items" in the root, {"Projects", "2026"} is ".Projects.2026", a folder below the
// Inbox is ".INBOX.Name" (as Dovecot makes it), and names that are not plain ASCII are spelled in IMAP's
// modified UTF-7 (as Dovecot and Courier spell them). A name containing "." or "/" cannot be stored and
// is refused. libetpan's maildir functions do the message files: a new message is written to tmp/ and
// renamed into new/ (seen: cur/ with the flag S); its key is the Maildir unique name (the file name
// without its ":2," flags), its arrival time the file's modification time.
// Folders are made with mode 0700, message files 0600. The root is made when missing; a root that is a
// file, or a non-empty folder that holds no maildir, is refused (MAPI_E_CORRUPT_STORE).
class MaildirStore : public MessageStore {
public:
    // root: an absolute path. Throws MapiError when it cannot be used.
    explicit MaildirStore(const QString& root);

    QString uri() const override;
    QString root() const { return m_root; }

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

    // The folder's maildir (the root for the Inbox). Throws MAPI_E_INVALID_PARAMETER for a name that
    // cannot be stored.
    QString folderPath(const QStringList& folder) const;

private:
    class Folder;

    [[noreturn]] void fail(qint32 code, const QString& text, int error = 0) const;
    void checkRoot();
    void makeMaildir(const QString& path, bool subfolder);

    QString m_root;
};

} // namespace quorvel::transport::mapi
