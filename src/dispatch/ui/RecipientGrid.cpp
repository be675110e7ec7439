#include "dispatch/ui/RecipientGrid.h"

#include "dispatch/session/RecipientList.h"
#include "dispatch/ui/RecipientModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace quorvel::dispatch {

RecipientGrid::RecipientGrid(RecipientList& list, QWidget* parent)
    : QTableView(parent), m_list(list), m_model(new RecipientModel(list, this))
{
    setObjectName(QStringLiteral("wwDBGrid1"));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(QStringLiteral("Click the Title Button to sort the field"));
    // A wrapped cell shows only its first line: "aisha.abdullah." and an ellipsis, the domain lost.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setStretchLastSection(false);
    // The columns fit the grid, so it never scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A reload starts a new list: a range cannot reach back into the old one.
    connect(&m_list, &RecipientList::reloaded, this, [this] {
        m_anchor = -1;
        applyColumnWidths();
        showSortOrder();
    });
    // The title shows the list's order, which a click changes only through a reload (never the
    // "Send To?" title, never to descending).
    titles->setSortIndicatorShown(true);
    connect(titles, &QHeaderView::sectionClicked, this, [this] { showSortOrder(); });
    showSortOrder();
    applyColumnWidths();
}

void RecipientGrid::showSortOrder()
{
    int sorted = -1;
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (RecipientModel::fieldOf(column).compare(m_list.orderField(), Qt::CaseInsensitive) == 0)
            sorted = column;
    horizontalHeader()->setSortIndicator(sorted, Qt::AscendingOrder);
}

int RecipientGrid::widestAddressOnFirstScreen() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int rows = std::min(m_list.rowCount(), viewport()->height() / rowHeight + 1);
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(m_list.email(row)));
    return widest;
}

void RecipientGrid::applyColumnWidths()
{
    const int charWidth = fontMetrics().averageCharWidth();
    QFont titleFont = font();
    titleFont.setBold(true);
    horizontalHeader()->setFont(titleFont);
    const QFontMetrics titleMetrics(titleFont);
    const auto& columns = RecipientList::gridColumns();
    // A bold title can be wider than its column's characters; it should still read in full.
    QList<int> widths;
    QList<int> titleWidths;
    // The title of the list's order also carries the sort indicator.
    const QStyle* look = horizontalHeader()->style();
    const int indicator = look->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, horizontalHeader()) +
                          2 * look->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    for (const RecipientList::Column& column : columns) {
        titleWidths << titleMetrics.horizontalAdvance(column.title) + cellPadding + indicator;
        widths << std::max(column.width * charWidth + cellPadding, titleWidths.last());
    }
    // An address without its domain is no address: the column takes what the first screenful needs.
    if (const int widest = widestAddressOnFirstScreen(); widest > 0)
        widths[AddressColumn] = std::max(widths[AddressColumn], widest + cellPadding);
    // Too little room: the name gives up what it has beyond its title first, then the employee number,
    // then the address; a cell cut short shows its whole text as a tooltip.
    const int room = viewport()->width();
    if (room > 0) {
        int excess = -room;
        for (const int width : widths)
            excess += width;
        for (const int column : {NameColumn, EmpNoColumn, AddressColumn}) {
            if (excess <= 0)
                break;
            const int given = std::min(excess, widths[column] - titleWidths[column]);
            if (given > 0) {
                widths[column] -= given;
                excess -= given;
            }
        }
    }
    for (qsizetype c = 0; c < widths.size(); ++c)
        setColumnWidth(int(c), widths[c]);
}

QString RecipientGrid::cellToolTip(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() == 0)
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    const int available = columnWidth(index.column()) - cellPadding / 2;
    return fontMetrics().horizontalAdvance(text) > available ? text : QString();
}

bool RecipientGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (const QString text = cellToolTip(index); !text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void RecipientGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

void RecipientGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyColumnWidths();
}

void RecipientGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        Q_EMIT popupRequested(mapFromGlobal(event->globalPosition().toPoint()));
        return;
    }
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = index.row();
    if (m_rangeSelection && (event->modifiers() & Qt::ShiftModifier) && m_anchor >= 0)
        m_list.selectRange(m_anchor, row);
    else
        m_list.toggleRow(row);
    m_anchor = row;
    m_list.setCurrentRow(row);
    setCurrentIndex(index);
}

void RecipientGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a click of its own: it toggles the mark back.
    mousePressEvent(event);
}

} // namespace quorvel::dispatch
