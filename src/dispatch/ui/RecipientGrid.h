#pragma once

#include <QTableView>

namespace quorvel::dispatch {

class RecipientList;
class RecipientModel;

// The recipient grid (`wwDBGrid1`): a click toggles a row's "Send To?" mark, Shift-click adds the rows
// from the last clicked one, and the right button asks for the pop-up menu. Marks live in the
// recipient list's selection list, never in the view's own selection.
class RecipientGrid : public QTableView {
    Q_OBJECT
public:
    RecipientGrid(RecipientList& list, QWidget* parent = nullptr);

    RecipientModel* recipientModel() const { return m_model; }
    // Shift-click ranges; off until the window's show sequence allows them.
    void setRangeSelection(bool allowed) { m_rangeSelection = allowed; }
    bool rangeSelection() const { return m_rangeSelection; }
    // Sets each column's width from its width in characters of the grid's font, the address column
    // from the widest address of the first screenful; when they do not all fit the grid, the text
    // columns give up width down to their titles, so the "Send To?" column is always in view and no
    // sideways scrolling is needed.
    void applyColumnWidths();
    // The whole text of a cell too narrow to show it, or empty when the cell shows it all.
    QString cellToolTip(const QModelIndex& index) const;

    enum Column { CheckColumn, EmpNoColumn, AddressColumn, NameColumn };

Q_SIGNALS:
    // The right button at a position inside the grid.
    void popupRequested(const QPoint& positionInGrid);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    static constexpr int cellPadding = 12;
    int widestAddressOnFirstScreen() const;
    // The sort indicator on the title of the column the list is ordered by.
    void showSortOrder();

    RecipientList& m_list;
    RecipientModel* m_model;
    bool m_rangeSelection = false;
    int m_anchor = -1;
};

} // namespace quorvel::dispatch
