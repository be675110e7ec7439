#pragma once

#include "transport/mapi/session/FolderMessageList.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace quorvel::transport::mapi::ui {

// The browser's message list as a model over the loaded records: the texts of a row are made when the
// view asks for them, so a folder of thousands of messages costs nothing to show.
class MailboxListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MailboxListModel(FolderMessageList& records, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The records changed (loaded, sorted, cleared): the view reads them again.
    void refresh();

    static constexpr int kEntryIdRole = Qt::UserRole + 1;

private:
    FolderMessageList& m_records;
    QIcon m_attachment;
    QIcon m_read;
    QIcon m_unread;
};

} // namespace quorvel::transport::mapi::ui
