#pragma once

#include "data/DisplayUpdates.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel::dispatch {

// What "Payslip Preview" needs of the dispatch window's recipient list: the selection list in the order
// rows were added, moving the current row, each row's employee number and stored payslip, the grid's
// display, and emptying the selection.
class PayslipPreviewSelection {
public:
    virtual ~PayslipPreviewSelection() = default;

    virtual std::vector<int> selectedRows() const = 0;
    virtual void setCurrentRow(int row) = 0;
    virtual QString empNo(int row) const = 0;
    // The row's stored payslip document (`tpayslip`); absent when the payslip table has no such column.
    virtual std::optional<QByteArray> storedPayslip(int row) = 0;
    virtual data::DisplayUpdates& displayUpdates() = 0;
    // Empties the selection list and redraws the grid.
    virtual void clearSelection() = 0;
};

} // namespace quorvel::dispatch
