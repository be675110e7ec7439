/*
 * Builds the contents table of one folder of the session's store from each stored message's header
 * section, never its body. The entry is checked for this store and for being a folder before the
 * store is asked. Each readable header becomes a property row stamped with its own PR_ENTRYID, and
 * the rows go into the MapiTable; a header that throws is recorded as a line in m_unreadable
 * instead.
 */
#include "transport/mapi/session/FolderContents.h"

#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/session/MapiSession.h"

namespace quorvel::transport::mapi {

namespace {

MapiError notAFolder(const EntryId& folder)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Message store");
    info.text = QStringLiteral("The entry is a message, not a folder (%1).").arg(folder.folder.join(u'/'));
    return MapiError(MAPI_E_INVALID_ENTRYID, info);
}

} // namespace

FolderContents::FolderContents(MapiSession& session, const EntryId& folder)
{
    // The store URI is checked first, so an entry of another store fails with the session's error
    // before the folder test.
    session.checkOwnEntry(folder);
    if (!folder.isFolder())
        throw notAFolder(folder);
    MessageStore& store = session.store();
    QList<PropertySet> rows;
    const QList<StoredMessage> messages = store.messages(folder.folder);
    rows.reserve(messages.size());
    for (const StoredMessage& stored : messages) {
        MapiMessage message;
        try {
            message =
                MimeMessageReader::readHeader(stored.header, {stored.seen, stored.arrival, stored.size});
        } catch (const MapiError& error) {
            m_unreadable << QStringLiteral("%1: the message \"%2\" (%3 bytes) is empty or damaged: %4.")
                                .arg(folder.folder.join(u'/'), stored.key)
                                .arg(stored.size)
                                .arg(error.info().text);
            continue;
        }
        // The entry ID is rebuilt from the store URI, folder path and stored key, so a row can be
        // opened again through the session.
        message.properties.set(
            PropertyValue::binary(PR_ENTRYID, EntryId{store.uri(), folder.folder, stored.key}.toBytes()));
        rows.append(std::move(message.properties));
    }
    m_table = MapiTable(std::move(rows));
}

} // namespace quorvel::transport::mapi
