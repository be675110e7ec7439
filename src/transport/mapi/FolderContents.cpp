/*
 * Builds the contents table of one folder. Each message the store lists there becomes one row of
 * properties, read from its stored header and its seen flag, arrival and size. Each row also gets
 * an entry identifier naming the store, the folder path and the message's key, so the row can be
 * opened later.
 */
#include "FolderContents.h"

#include "MapiSession.h"
#include "MimeMessageReader.h"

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
    // Ownership of the entry is checked first. A message's identifier is then refused with
    // MAPI_E_INVALID_ENTRYID, for example "The entry is a message, not a folder (Inbox/Payslips)."
    session.checkOwnEntry(folder);
    if (!folder.isFolder())
        throw notAFolder(folder);
    MessageStore& store = session.store();
    QList<PropertySet> rows;
    const QList<StoredMessage> messages = store.messages(folder.folder);
    rows.reserve(messages.size());
    for (const StoredMessage& stored : messages) {
        MapiMessage message =
            MimeMessageReader::readHeader(stored.header, {stored.seen, stored.arrival, stored.size});
        message.properties.set(
            PropertyValue::binary(PR_ENTRYID, EntryId{store.uri(), folder.folder, stored.key}.toBytes()));
        rows.append(std::move(message.properties));
    }
    m_table = MapiTable(std::move(rows));
}

} // namespace quorvel::transport::mapi
