#pragma once

#include "transport/mapi/MapiError.h"
#include "transport/mapi/session/FolderMessage.h"

#include <QList>
#include <functional>
#include <optional>

namespace quorvel::transport::mapi {

class MapiSession;

// The messages of one folder as the mailbox browser lists them: made straight from what the store read
// (each message's facts and header section, never the whole message), in the order of their Date
// header, sorted on a column click, and the texts of the list's cells and status bar.
//
// Columns: 0 attachment, 1 read/unread, 2 subject, 3 to, 4 size, 5 date. The sort state lasts for the
// process: the column starts at 0, so the first click on column 0 sorts in reverse.
class FolderMessageList {
public:
    static constexpr int kColumnCount = 6;
    enum Column { AttachmentColumn, ReadColumn, SubjectColumn, ToColumn, SizeColumn, DateColumn };

    const QList<FolderMessage>& records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    const FolderMessage& at(qsizetype row) const { return m_records.at(row); }
    // Bytes of all listed messages (counted as 32-bit, as the folder's size is reported).
    quint32 totalSize() const { return m_totalSize; }

    // Loads the folder. When the folder cannot be opened (an entry of another store, a message, a folder
    // that is not there, the store's errors), MapiError is thrown and the records listed before stay.
    // progress(done, total) counts the folder's messages as their headers are read: (0, total) before the
    // first, then after each; it may throw to stop the load, which then leaves this list empty.
    void load(MapiSession& session, const EntryId& folder,
              const std::function<void(int done, int total)>& progress = {});
    void clear();
    // The messages of the last load that could not be read and are not listed (empty or damaged files),
    // one line each naming the folder and the message.
    const QStringList& unreadable() const { return m_unreadable; }

    // A click on a column header: sorts by that column (0 to 5).
    void sortByColumn(int column);
    // Sorts by the column in the given direction, whatever the clicks before (the command line's sort).
    void sortBy(int column, bool reversed);
    static int sortColumn();
    static bool sortReversed();
    // For tests: the state a process starts with.
    static void resetSortState();

    // "1K" below 1024 bytes, else the kilobytes (rounded down) with thousands separators, then "K".
    static QString sizeText(quint32 bytes);
    // The locale's short date and long time; the time left out at midnight; empty for no date.
    static QString dateText(const QDateTime& local);
    // Status bar panels: "<count> Messages" and "Total used size: <KB> K".
    QString countText() const;
    QString totalSizeText() const;

private:
    QList<FolderMessage> m_records;
    quint32 m_totalSize = 0;
    QStringList m_unreadable;
};

} // namespace quorvel::transport::mapi
