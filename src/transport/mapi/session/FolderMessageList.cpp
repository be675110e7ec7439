#include "transport/mapi/session/FolderMessageList.h"

#include "transport/mapi/session/FolderContents.h"
#include "transport/mapi/session/MapiSession.h"

#include <QLocale>
#include <algorithm>

namespace quorvel::transport::mapi {

namespace {

int g_sortColumn = 0;
bool g_sortReversed = false;

// The row's value when it carries the expected tag, else the record keeps its default.
FolderMessage recordOf(const MapiTable::Row& row)
{
    FolderMessage record;
    for (const PropertyValue& value : row) {
        switch (value.tag()) {
        case PR_HASATTACH:
            record.hasAttachment = value.toBool();
            break;
        case PR_MESSAGE_FLAGS:
            record.flags = quint32(value.toInt());
            break;
        case PR_SUBJECT_W:
            record.subject = value.toString();
            break;
        case PR_DISPLAY_TO_W:
            record.to = value.toString();
            break;
        case PR_MESSAGE_SIZE:
            record.size = quint32(value.toInt());
            break;
        case PR_MESSAGE_DELIVERY_TIME:
            record.deliveryTime = value.toDateTime().toLocalTime();
            break;
        case PR_ENTRYID:
            record.entryId = value.toBinary();
            break;
        default:
            break;
        }
    }
    return record;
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
    FolderContents contents(session, folder); // throws before anything listed is dropped
    clear();
    m_unreadable = contents.unreadable();
    MapiTable& table = contents.table();
    table.setColumns({PR_HASATTACH, PR_MESSAGE_FLAGS, PR_SUBJECT_W, PR_DISPLAY_TO_W, PR_MESSAGE_SIZE,
                      PR_MESSAGE_DELIVERY_TIME, PR_ENTRYID});
    table.sortTable(PR_CLIENT_SUBMIT_TIME);
    const int total = table.rowCount();
    if (progress)
        progress(0, total);
    for (;;) {
        const QList<MapiTable::Row> batch = table.queryRows(kBatchSize);
        if (batch.isEmpty())
            break;
        for (const MapiTable::Row& row : batch) {
            FolderMessage record = recordOf(row);
            m_totalSize += record.size;
            m_records.append(std::move(record));
            if (progress)
                progress(int(m_records.size()), total);
        }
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
