/*
 * Presents the referenced FolderMessageList as a six-column table without copying its rows. Each
 * data call looks up the record at the requested row, so whoever changes the list must call
 * refresh afterwards for the view to read it again. The three icons are built once in the
 * constructor and handed out by both data and headerData. kEntryIdRole answers with the record's
 * entry id in any column, which is how the main window finds the message behind a selected row.
 */
#include "transport/mapi/ui/MailboxListModel.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace quorvel::transport::mapi::ui {

namespace {

// A small envelope: closed for an unread message, opened for a read one.
QIcon envelope(bool opened)
{
    // Painted on a transparent 16 by 16 pixmap. An opened envelope sets its body lower (from y
    // 6.5, 8 high) to leave room for a flap raised to a point at the top centre. A closed one is
    // taller (from y 3.5, 9 high), with its flap drawn as a V from the top corners down to (8,
    // 8.5).
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x3c, 0x8b), 1.2));
    painter.setBrush(opened ? QColor(0xf4, 0xf0, 0xfa) : QColor(0xe8, 0xd8, 0x8a));
    const QRectF body(1.5, opened ? 6.5 : 3.5, 13, opened ? 8 : 9);
    painter.drawRect(body);
    if (opened) {
        painter.drawLine(QPointF(1.5, 6.5), QPointF(8, 1.5));
        painter.drawLine(QPointF(8, 1.5), QPointF(14.5, 6.5));
        painter.drawLine(QPointF(1.5, 6.5), QPointF(8, 11));
        painter.drawLine(QPointF(8, 11), QPointF(14.5, 6.5));
    } else {
        painter.drawLine(body.topLeft(), QPointF(8, 8.5));
        painter.drawLine(QPointF(8, 8.5), body.topRight());
    }
    return QIcon(pixmap);
}

} // namespace

MailboxListModel::MailboxListModel(FolderMessageList& records, QObject* parent)
    : QAbstractTableModel(parent), m_records(records)
{
    QStyle* style = QApplication::style();
    m_attachment = style->standardIcon(QStyle::SP_FileIcon);
    m_read = envelope(true);
    m_unread = envelope(false);
}

int MailboxListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int MailboxListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FolderMessageList::kColumnCount;
}

QVariant MailboxListModel::data(const QModelIndex& index, int role) const
{
    // An index whose row lies past the end of the list, for instance one taken before the list
    // shrank, gets an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const FolderMessage& record = m_records.at(index.row());
    // Checked before the column, so every cell of a row answers this role with the same entry id.
    if (role == kEntryIdRole)
        return record.entryId;
    switch (index.column()) {
    case 0:
        if (role == Qt::DecorationRole && record.hasAttachment)
            return m_attachment;
        if (role == Qt::AccessibleTextRole)
            return record.hasAttachment ? QStringLiteral("attachment") : QString();
        break;
    case 1:
        if (role == Qt::DecorationRole)
            return record.isRead() ? m_read : m_unread;
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return record.isRead() ? QStringLiteral("read") : QStringLiteral("unread");
        break;
    case 2:
        if (role == Qt::DisplayRole)
            return record.subject;
        break;
    case 3:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return record.to;
        break;
    case 4:
        if (role == Qt::DisplayRole)
            return FolderMessageList::sizeText(record.size);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 5:
        if (role == Qt::DisplayRole)
            return FolderMessageList::dateText(record.deliveryTime);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    // Only roles that no case above answers get this far, so every column of an unread row is
    // bold, while read rows use the view's default font.
    if (role == Qt::FontRole && !record.isRead()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant MailboxListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 2:
            return QStringLiteral("Subject");
        case 3:
            return QStringLiteral("To");
        case 4:
            return QStringLiteral("Size K");
        case 5:
            return QStringLiteral("Date");
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && section == 0)
        return m_attachment;
    // The read-state column's header shows the closed envelope.
    if (role == Qt::DecorationRole && section == 1)
        return m_unread;
    // Only sections 4 and 5 (size and date) are right-aligned, matching their cells.
    if (role == Qt::TextAlignmentRole && section >= 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void MailboxListModel::refresh()
{
    // An empty reset: the records have already been changed in place outside the model, and the
    // reset makes every attached view drop its cached rows and selection and query data again.
    beginResetModel();
    endResetModel();
}

} // namespace quorvel::transport::mapi::ui
