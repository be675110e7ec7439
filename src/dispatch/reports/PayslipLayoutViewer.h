#pragma once

#include <QString>

namespace quorvel::dispatch {

class PayslipLayout;

// Shows the payslip layout on the screen, in a window from which the operator can print; returns when the
// window is closed.
class PayslipLayoutViewer {
public:
    virtual ~PayslipLayoutViewer() = default;
    virtual void showPayslip(const PayslipLayout& layout, const QString& payslipText) = 0;
};

} // namespace quorvel::dispatch
