#include "transport/mapi/session/FolderMessageList.h"

#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/session/MapiSession.h"

#include <QLocale>
#include <algorithm>

namespace quorvel::transport::mapi {

namespace {

int g_sortColumn = 0;
bool g_sortReversed = false;

MapiError notAFolder(const EntryId& folder)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Message store");
    info.text = QStringLiteral("The entry is a message, not a folder (%1).").arg(folder.folder.join(u'/'));
    return MapiError(MAPI_E_INVALID_ENTRYID, info);
}

// A listed message and when it was written, which orders the list.
struct Listed {
    QDateTime written;
    FolderMessage record;
};

// The record of a message from what the store read of it: its facts and its header section. Throws
// MapiError when the header is no message.
Listed listed(const StoredMessage& stored, const QString& storeUri, const QStringList& folder)
{
    const PropertySet p =
        MimeMessageReader::readHeader(stored.header, {stored.seen, stored.arrival, stored.size}).properties;
    Listed out;
    if (p.has(PR_CLIENT_SUBMIT_TIME))
        out.written = p.time(PR_CLIENT_SUBMIT_TIME);
    FolderMessage& record = out.record;
    record.hasAttachment = p.boolean(PR_HASATTACH);
    record.flags = quint32(p.integer(PR_MESSAGE_FLAGS));
    record.subject = p.string(PR_SUBJECT_W);
    record.to = p.string(PR_DISPLAY_TO_W);
    record.size = quint32(p.integer(PR_MESSAGE_SIZE));
    if (p.has(PR_MESSAGE_DELIVERY_TIME))
        record.deliveryTime = p.time(PR_MESSAGE_DELIVERY_TIME).toLocalTime();
    record.entryId = EntryId{storeUri, folder, stored.key}.toBytes();
    return out;
}

int compareRecords(int column, const FolderMessage& a, const FolderMessage& b)
{
    switch (column) {
    case 0: // with attachments first
        return a.hasAttachment == b.hasAttachment ? 0 : (a.hasAttachment ? -1 : 1);
    case 1: // unread first
        return int(a.flags & 1u) - int(b.flags & 1u);
    case 2:
        return a.subject.compare(b.subject, Qt::CaseInsensitive);
    case 3:
        return a.to.compare(b.to, Qt::CaseInsensitive);
    case 4:
        return a.size < b.size ? -1 : (b.size < a.size ? 1 : 0);
    case 5: { // minute resolution, compared as text
        const QString format = QStringLiteral("yyyy/MM/dd hh:mm");
        return a.deliveryTime.toString(format).compare(b.deliveryTime.toString(format), Qt::CaseInsensitive);
    }
    default:
        return 0;
    }
}

} // namespace

void FolderMessageList::load(MapiSession& session, const EntryId& folder,
                             const std::function<void(int, int)>& progress)
{
    session.checkOwnEntry(folder);
    if (!folder.isFolder())
        throw notAFolder(folder);
    // Throws before anything listed is dropped.
    const QList<StoredMessage> messages = session.store().messages(folder.folder);
    clear();
    // Counted while each message's header is read, which is what takes the time once the store has
    // answered.
    const int total = int(messages.size());
    if (progress)
        progress(0, total);
    QList<Listed> rows;
    rows.reserve(messages.size());
    for (const StoredMessage& stored : messages) {
        // One bad file (empty, damaged) does not hide the rest.
        try {
            rows.append(listed(stored, session.store().uri(), folder.folder));
        } catch (const MapiError& error) {
            m_unreadable << QStringLiteral("%1: the message \"%2\" (%3 bytes) is empty or damaged: %4.")
                                .arg(folder.folder.join(u'/'), stored.key)
                                .arg(stored.size)
                                .arg(error.info().text);
        }
        if (progress)
            progress(int(rows.size() + m_unreadable.size()), total);
    }
    // In the order they were written, those without a date first; the store's order among equals.
    std::stable_sort(rows.begin(), rows.end(), [](const Listed& a, const Listed& b) {
        return a.written.isValid() != b.written.isValid() ? !a.written.isValid() : a.written < b.written;
    });
    m_records.reserve(rows.size());
    for (Listed& row : rows) {
        m_totalSize += row.record.size;
        m_records.append(std::move(row.record));
    }
}

void FolderMessageList::clear()
{
    m_records.clear();
    m_totalSize = 0;
    m_unreadable.clear();
}

void FolderMessageList::sortByColumn(int column)
{
    sortBy(column, column == g_sortColumn ? !g_sortReversed : false);
}

void FolderMessageList::sortBy(int column, bool reversed)
{
    g_sortColumn = column;
    g_sortReversed = reversed;
    if (column < 0 || column >= kColumnCount)
        return;
    std::sort(m_records.begin(), m_records.end(),
              [column, reversed](const FolderMessage& a, const FolderMessage& b) {
                  const int order = compareRecords(column, a, b);
                  return reversed ? order > 0 : order < 0;
              });
}

int FolderMessageList::sortColumn()
{
    return g_sortColumn;
}

bool FolderMessageList::sortReversed()
{
    return g_sortReversed;
}

void FolderMessageList::resetSortState()
{
    g_sortColumn = 0;
    g_sortReversed = false;
}

QString FolderMessageList::sizeText(quint32 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("1K");
    return QLocale().toString(qulonglong(bytes / 1024)) + QLatin1Char('K');
}

QString FolderMessageList::dateText(const QDateTime& local)
{
    if (!local.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    if (local.time() != QTime(0, 0))
        // The long time format without the time zone ("t"), as a clock shows it.
        text += QLatin1Char(' ') +
                locale.toString(local.time(), locale.timeFormat(QLocale::LongFormat).remove(u't').trimmed());
    return text;
}

QString FolderMessageList::countText() const
{
    return QString::number(m_records.size()) + QStringLiteral(" Messages");
}

QString FolderMessageList::totalSizeText() const
{
    return QStringLiteral("Total used size: ") + QLocale().toString(qulonglong(m_totalSize / 1024)) +
           QStringLiteral(" K");
}

} // namespace quorvel::transport::mapi
