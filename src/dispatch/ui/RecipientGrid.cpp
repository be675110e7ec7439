#include "dispatch/ui/RecipientGrid.h"

#include "dispatch/session/RecipientList.h"
#include "dispatch/ui/RecipientModel.h"

#include <QHeaderView>
#include <QMouseEvent>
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
    connect(&m_list, &RecipientList::reloaded, this, [this] { m_anchor = -1; });
    applyColumnWidths();
}

void RecipientGrid::applyColumnWidths()
{
    const int charWidth = fontMetrics().averageCharWidth();
    QFont titleFont = font();
    titleFont.setBold(true);
    horizontalHeader()->setFont(titleFont);
    const QFontMetrics titleMetrics(titleFont);
    const auto& columns = RecipientList::gridColumns();
    constexpr int padding = 12;
    // A bold title can be wider than its column's characters; it should still read in full.
    QList<int> widths;
    QList<int> titleWidths;
    for (const RecipientList::Column& column : columns) {
        titleWidths << titleMetrics.horizontalAdvance(column.title) + padding;
        widths << std::max(column.width * charWidth + padding, titleWidths.last());
    }
    // Too little room: the text columns give up what they have beyond their titles, in proportion.
    const int room = viewport()->width() - widths.first();
    int wanted = 0;
    int spare = 0;
    for (qsizetype c = 1; c < widths.size(); ++c) {
        wanted += widths[c];
        spare += widths[c] - titleWidths[c];
    }
    if (room > 0 && wanted > room && spare > 0) {
        const qint64 excess = std::min(wanted - room, spare);
        for (qsizetype c = 1; c < widths.size(); ++c) {
            const qint64 own = widths[c] - titleWidths[c];
            widths[c] -= int(std::min(own, (own * excess + spare - 1) / spare));
        }
    }
    for (qsizetype c = 0; c < widths.size(); ++c)
        setColumnWidth(int(c), widths[c]);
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
