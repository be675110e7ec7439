/*
 * Looks a Message-ID up through the store's folders by parsing only each stored message's header
 * and comparing normalised IDs. find fixes the folder order and the error handling, findIn scans
 * one folder, and collectFolders flattens the session's folder tree into folder paths.
 */
#include "transport/mapi/session/MessageIdSearch.h"

#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MapiSession.h"

namespace quorvel::transport::mapi {

namespace {

// Depth first, each folder before its subfolders, so parents are searched before their children.
void collectFolders(const QList<MapiSession::FolderNode>& nodes, QList<QStringList>& into)
{
    for (const MapiSession::FolderNode& node : nodes) {
        into << node.id.folder;
        collectFolders(node.children, into);
    }
}

} // namespace

QString MessageIdSearch::bare(const QString& messageId)
{
    // Brackets are removed one side at a time: " <abc@x> " gives "abc@x", and "<abc" gives "abc".
    QString id = messageId.trimmed();
    if (id.startsWith(u'<'))
        id.remove(0, 1);
    if (id.endsWith(u'>'))
        id.chop(1);
    return id.trimmed();
}

std::optional<MessageIdSearch::Found> MessageIdSearch::find(const QString& messageId)
{
    const QString wanted = bare(messageId);
    // An ID of nothing (or just "<>") matches no message.
    if (wanted.isEmpty())
        return std::nullopt;
    const QList<QStringList> first = {{MapiSession::kSentItems}, {MapiSession::kOutbox}};
    // These two searches sit outside the try below, so a store error in either folder reaches the
    // caller.
    for (const QStringList& folder : first)
        if (auto found = findIn(folder, wanted))
            return found;
    QList<QStringList> others;
    // Subfolder failures are ignored here; those branches are simply not searched.
    collectFolders(m_session.folderTree([](const MapiError&) {}), others);
    for (const QStringList& folder : std::as_const(others)) {
        // Skips the two folders already searched.
        if (first.contains(folder))
            continue;
        try {
            if (auto found = findIn(folder, wanted))
                return found;
        } catch (const MapiError&) {
            // A folder that cannot be read now does not hide the message from the others.
        }
    }
    return std::nullopt;
}

std::optional<MessageIdSearch::Found> MessageIdSearch::findIn(const QStringList& folder,
                                                              const QString& wanted)
{
    MessageStore& store = m_session.store();
    for (const StoredMessage& stored : store.messages(folder)) {
        MapiMessage header;
        try {
            header = MimeMessageReader::readHeader(stored.header, {stored.seen, stored.arrival, stored.size});
        } catch (const MapiError&) {
            continue; // a damaged file is no payslip's copy
        }
        // Both sides go through bare(), so a header ID written with brackets still matches.
        if (bare(header.properties.string(PR_INTERNET_MESSAGE_ID_W)) != wanted)
            continue;
        return Found{EntryId{store.uri(), folder, stored.key}, header.properties.string(PR_SUBJECT_W),
                     header.properties.string(PR_DISPLAY_TO_W),
                     FolderMessageList::dateText(stored.arrival.toLocalTime())};
    }
    return std::nullopt;
}

} // namespace quorvel::transport::mapi
