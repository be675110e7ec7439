#pragma once

#include "dispatch/reports/PayslipLayoutViewer.h"

#include <memory>

class QWidget;

namespace quorvel::widgets {
class PagePreviewDialog;
}

namespace quorvel::dispatch::ui {

using widgets::PagePreviewDialog;

// Shows the Dot Matrix payslip layout in the modal "Payslip Preview" window, from which the operator can
// print it or save it as a PDF.
class PayslipPreviewWindow : public PayslipLayoutViewer {
public:
    explicit PayslipPreviewWindow(QWidget* parent = nullptr) : m_parent(parent) {}

    static QString caption() { return QStringLiteral("Payslip Preview"); }
    static std::unique_ptr<PagePreviewDialog>
    createWindow(const PayslipLayout& layout, const QString& payslipText, QWidget* parent = nullptr);

    // Returns when the operator closes the window.
    void showPayslip(const PayslipLayout& layout, const QString& payslipText) override;

private:
    QWidget* m_parent;
};

} // namespace quorvel::dispatch::ui
