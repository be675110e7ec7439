/*
 * Opens a mail session for a profile and reaches its message store through entry IDs. Logon first
 * resolves credentials: the profile, plus a password asked of the operator when needed. The
 * StoreOpener then builds the MessageStore, and the standard folders are requested on it. Methods
 * taking an EntryId check that its store URI is this store's before passing the folder path and
 * message key on; whole messages are parsed by MimeMessageReader, with progress reported in three
 * stages.
 */
#include "transport/mapi/session/MapiSession.h"

#include "common/Operator.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/store/MessageBuffer.h"
#include "transport/mapi/store/StoreAddress.h"

namespace quorvel::transport::mapi {

const QString MapiSession::kInbox = QStringLiteral("Inbox");
const QString MapiSession::kOutbox = QStringLiteral("Outbox");
const QString MapiSession::kSentItems = QStringLiteral("Sent Items");
const QString MapiSession::kDeletedItems = QStringLiteral("Deleted Items");

namespace {

MapiError sessionError(HResult code, const QString& text)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Mail session");
    info.text = text;
    return MapiError(code, info);
}

} // namespace

bool MapiSession::needsPassword(const MailProfile& profile)
{
    // A Maildir needs no login; an IMAP store always does, and so does a submission URL with a user.
    const bool imap = profile.store.startsWith(QLatin1String("imap"), Qt::CaseInsensitive);
    const qsizetype scheme = profile.submit.indexOf(QLatin1String("://"));
    const bool submitLogin = scheme >= 0 && profile.submit.indexOf(u'@', scheme) > scheme;
    return imap || submitLogin;
}

std::unique_ptr<MapiSession> MapiSession::logon(const MailProfiles& profiles, const QString& profileName,
                                                Operator& op, const StoreOpener& opener)
{
    return open(credentials(profiles, profileName, op), opener);
}

MapiSession::Credentials MapiSession::credentials(const MailProfiles& profiles, const QString& profileName,
                                                  Operator& op)
{
    // get() throws MAPI_E_LOGON_FAILED for an unknown name; a blank STORE is refused here, before
    // any password is asked.
    MailProfile profile = profiles.get(profileName);
    if (profile.store.trimmed().isEmpty())
        throw sessionError(MAPI_E_UNCONFIGURED,
                           QStringLiteral("The mail profile \"%1\" names no message store (STORE in %2).")
                               .arg(profile.name, profiles.path()));
    QString password = profile.password;
    // A stored password is used as is. The operator is asked only when none is stored and a login
    // is needed. A cancelled prompt ends logon with MAPI_E_USER_CANCEL, while a typed empty answer
    // is used.
    if (password.isEmpty() && needsPassword(profile)) {
        const auto typed = op.askPassword(
            QStringLiteral("Password for the mail profile \"%1\" (%2):").arg(profile.name, profile.store));
        if (!typed)
            throw sessionError(
                MAPI_E_USER_CANCEL,
                QStringLiteral("The password for the mail profile \"%1\" was not given.").arg(profile.name));
        password = *typed;
    }
    return {std::move(profile), std::move(password)};
}

std::unique_ptr<MapiSession> MapiSession::open(Credentials credentials, const StoreOpener& opener)
{
    // The opener runs before the session exists, so when the store fails to open, no session is
    // made.
    auto store = opener(credentials.profile, credentials.password);
    auto session = std::make_unique<MapiSession>(std::move(credentials.profile),
                                                 std::move(credentials.password), std::move(store));
    // The four standard folders are requested at the top level on every open.
    for (const QString& folder : {kInbox, kOutbox, kSentItems, kDeletedItems})
        session->store().createFolder({folder});
    return session;
}

MapiSession::StoreOpener MapiSession::realStores()
{
    return [](const MailProfile& profile, const QString& password) {
        // STORE is parsed at open time, so a malformed URL fails on logon; CAFILE goes to the
        // store with the password.
        return StoreAddress::parse(profile.store).open(password, profile.caFile);
    };
}

MapiSession::MapiSession(MailProfile profile, QString password, std::unique_ptr<MessageStore> store)
    : m_profile(std::move(profile)), m_password(std::move(password)), m_store(std::move(store))
{
}

MapiSession::~MapiSession() = default;

EntryId MapiSession::folderId(const QStringList& path) const
{
    return {m_store->uri(), path, {}};
}

void MapiSession::checkOwnEntry(const EntryId& id) const
{
    // Only the store URI is compared; the folder path and key are left to the callers and the
    // store.
    if (id.storeUri != m_store->uri())
        throw sessionError(
            MAPI_E_INVALID_ENTRYID,
            QStringLiteral("The entry belongs to the store %1, not to %2 of the profile \"%3\".")
                .arg(id.storeUri, m_store->uri(), m_profile.name));
}

StoredMessage MapiSession::storedFacts(const EntryId& message)
{
    checkOwnEntry(message);
    if (message.isFolder())
        throw sessionError(
            MAPI_E_INVALID_ENTRYID,
            QStringLiteral("The entry is the folder %1, not a message.").arg(message.folder.join(u'/')));
    // The message is found by scanning its folder's listing, so each call lists the whole folder.
    for (const StoredMessage& stored : m_store->messages(message.folder))
        if (stored.key == message.messageKey)
            return stored;
    throw sessionError(
        MAPI_E_NOT_FOUND,
        QStringLiteral("The message is no longer in the folder %1.").arg(message.folder.join(u'/')));
}

MapiMessage MapiSession::openMessage(const EntryId& message, const ReadProgress& progress)
{
    // Facts come first, so a missing or misdirected entry fails before any bytes are read. They
    // also give the reader the seen flag, arrival time and size.
    const StoredMessage facts = storedFacts(message);
    MessageBuffer bytes([&progress](qint64 done, qint64 total) {
        if (progress)
            progress(ReadStage::Bytes, done, total);
    });
    m_store->readMessage(message.folder, message.messageKey, bytes);
    return MimeMessageReader::read(
        bytes, {facts.seen, facts.arrival, facts.size},
        [&progress](MimeMessageReader::Step step, qint64 done, qint64 total) {
            // Parse steps report as Parts and every other reader step as Attachments; an empty
            // callback is checked on each call.
            if (progress)
                progress(step == MimeMessageReader::Step::Parse ? ReadStage::Parts : ReadStage::Attachments,
                         done, total);
        });
}

bool MapiSession::isRead(const EntryId& message)
{
    return storedFacts(message).seen;
}

void MapiSession::setReadFlag(const EntryId& message, bool read)
{
    // Unlike isRead, this checks only the store, not that the entry is a message still there; that
    // is left to m_store.
    checkOwnEntry(message);
    m_store->setSeen(message.folder, message.messageKey, read);
}

void MapiSession::deleteMessage(const EntryId& message)
{
    checkOwnEntry(message);
    m_store->deleteMessage(message.folder, message.messageKey);
}

QList<MapiSession::FolderNode> MapiSession::folderTree(const std::function<void(const MapiError&)>& onFailure)
{
    QList<FolderNode> top;
    addSubfolders({}, top, onFailure);
    return top;
}

void MapiSession::addSubfolders(const QStringList& parent, QList<FolderNode>& into,
                                const std::function<void(const MapiError&)>& onFailure)
{
    QList<StoreFolder> folders;
    try {
        folders = m_store->subfolders(parent);
    } catch (const MapiError& error) {
        // A level that cannot be listed is reported and left without children, while its siblings
        // are still built. onFailure is called unchecked, so it must be set.
        onFailure(error);
        return;
    }
    for (const StoreFolder& folder : folders) {
        // The name is the last path segment. The method recurses only when the store says the
        // folder has subfolders.
        FolderNode node{folder.path.isEmpty() ? QString() : folder.path.last(), folderId(folder.path), {}};
        if (folder.hasSubfolders)
            addSubfolders(folder.path, node.children, onFailure);
        into.append(std::move(node));
    }
}

} // namespace quorvel::transport::mapi
