#pragma once

#include <QAbstractTableModel>

namespace quorvel::dispatch {

class RecipientList;

// The recipient grid's view of the list: the "Send To?" check box and three text columns. It copies
// nothing: every cell is read from the list when the grid draws it, so 100,000 rows cost the grid only
// the rows on screen. The check box shows membership in the selection list, which stays the one record
// of who is to be mailed.
class RecipientModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecipientModel(RecipientList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The field behind a grid column ("Selected", "EMP_NO", "EMAIL_AC_NO", "EMP_NAME").
    static QString fieldOf(int column);

private:
    void rowChanged(int row);
    void allRowsChanged();

    RecipientList& m_list;
    bool m_resetting = false;
};

} // namespace quorvel::dispatch
