#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/MapiMessage.h"
#include "transport/mapi/session/MailProfile.h"
#include "transport/mapi/store/MessageStore.h"

#include <functional>
#include <memory>

namespace quorvel {
class Operator;
}

namespace quorvel::transport::mapi {

class MailProfiles;

// A logged-on mail profile with its open message store: what the mailbox browser, the message viewer,
// the command line and the dispatch run's hand-off work with. The store's standard folders (Inbox,
// Outbox, Sent Items, Deleted Items) exist once logon has succeeded.
class MapiSession {
public:
    // Opens the store a profile names with the password given (empty when none is needed).
    using StoreOpener =
        std::function<std::unique_ptr<MessageStore>(const MailProfile& profile, const QString& password)>;

    static const QString kInbox;
    static const QString kOutbox;
    static const QString kSentItems;
    static const QString kDeletedItems;

    // Logs on to the named profile. When its store or its submission needs a password that the profile
    // does not hold, the operator is asked (a password dialog in the window, a prompt without echo on a
    // terminal). Throws MapiError: MAPI_E_LOGON_FAILED for a profile that does not exist,
    // MAPI_E_UNCONFIGURED for one that names no store, MAPI_E_USER_CANCEL when the password question was
    // cancelled, and the store's own errors (MAPI_E_LOGON_FAILED for refused credentials,
    // MAPI_E_NETWORK_ERROR for an unreachable server).
    static std::unique_ptr<MapiSession> logon(const MailProfiles& profiles, const QString& profileName,
                                              Operator& op, const StoreOpener& opener);

    // The two halves of logon, for a window that opens the store off its own thread: the first talks to
    // the operator and must run where the operator lives, the second only to the store.
    struct Credentials {
        MailProfile profile;
        QString password;
    };
    // The profile and its password, asked of the operator when needed. Throws MapiError as logon does for
    // a missing or unconfigured profile and a cancelled password question.
    static Credentials credentials(const MailProfiles& profiles, const QString& profileName, Operator& op);
    // Opens the store and makes sure its standard folders exist. Throws the store's errors as logon does.
    static std::unique_ptr<MapiSession> open(Credentials credentials, const StoreOpener& opener);
    // The opener for real stores (Maildir, IMAP).
    static StoreOpener realStores();

    MapiSession(MailProfile profile, QString password, std::unique_ptr<MessageStore> store);
    ~MapiSession();

    const MailProfile& profile() const { return m_profile; }
    // The password typed or held for the profile; the submission logs in with it too.
    const QString& password() const { return m_password; }
    MessageStore& store() { return *m_store; }

    EntryId folderId(const QStringList& path) const;
    EntryId outboxId() const { return folderId({kOutbox}); }
    EntryId sentItemsId() const { return folderId({kSentItems}); }
    // Checks that id belongs to this session's store; throws MapiError (MAPI_E_INVALID_ENTRYID).
    void checkOwnEntry(const EntryId& id) const;

    // What opening a message is doing: reading its bytes from the store, then its parts (the MIME
    // parse), then its attachments (sized by decoding them); the last two take a while of their own for a
    // large message.
    enum class ReadStage { Bytes, Parts, Attachments };
    // How far a stage has come in bytes of the message (for Attachments: the place in the message
    // reached), and the message's whole size (0 when not known yet); may throw to stop.
    using ReadProgress = std::function<void(ReadStage stage, qint64 done, qint64 total)>;

    // The whole message an entry names, with its read state, size and arrival time. Its bytes are held
    // once, and its attachments decoded only when their bytes are asked for. Throws MapiError
    // (MAPI_E_INVALID_ENTRYID for an entry of another store or a folder, MAPI_E_NOT_FOUND when gone), and
    // whatever progress throws.
    MapiMessage openMessage(const EntryId& message, const ReadProgress& progress = {});
    bool isRead(const EntryId& message);
    // Marks the message read (without a read receipt: none is ever sent) or unread.
    void setReadFlag(const EntryId& message, bool read);
    // Deletes the message for good, without asking.
    void deleteMessage(const EntryId& message);

    // One folder of the tree and the folders below it.
    struct FolderNode {
        QString displayName;
        EntryId id;
        QList<FolderNode> children;
    };
    // The folder tree of the mailbox. A folder whose subfolders cannot be read is reported through
    // onFailure and keeps no children; its siblings are still read.
    QList<FolderNode> folderTree(const std::function<void(const MapiError&)>& onFailure);

    static bool needsPassword(const MailProfile& profile);

private:
    StoredMessage storedFacts(const EntryId& message);
    void addSubfolders(const QStringList& parent, QList<FolderNode>& into,
                       const std::function<void(const MapiError&)>& onFailure);

    MailProfile m_profile;
    QString m_password;
    std::unique_ptr<MessageStore> m_store;
};

} // namespace quorvel::transport::mapi
