/*
 * Builds the modal preview for one payslip and runs it. The layout and text are copied into both
 * routines the dialog is given, so the preview, the printout and the PDF all come from the same
 * payslip and outlive the caller's arguments.
 */
#include "dispatch/ui/PayslipPreviewWindow.h"

#include "common/OwnerOnlyFile.h"
#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "widgets/PagePreviewDialog.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvel::dispatch::ui {

std::unique_ptr<PagePreviewDialog>
PayslipPreviewWindow::createWindow(const PayslipLayout& layout, const QString& payslipText, QWidget* parent)
{
    PagePreviewDialog::Report report;
    report.caption = caption();
    report.jobName = PayslipRenderer::documentTitle();
    report.pageLayout = PayslipLayout::pageLayout();
    // Handed the preview's device and the printer's alike, so the screen and the paper are drawn
    // by this one call.
    report.paint = [layout, payslipText](QPagedPaintDevice& device) { layout.print(device, payslipText); };
    // A saved payslip is as personal as a sent one: readable by its owner only.
    report.save = [layout, payslipText](const QString& path) {
        OwnerOnlyFile::write(path, PayslipRenderer(layout).render(payslipText));
    };
    report.suggestedFile = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("Payslip.pdf"));
    return std::make_unique<PagePreviewDialog>(std::move(report), parent);
}

void PayslipPreviewWindow::showPayslip(const PayslipLayout& layout, const QString& payslipText)
{
    // The dialog is destroyed as soon as exec returns, so nothing of the payslip stays open once
    // the operator closes it.
    const std::unique_ptr<PagePreviewDialog> window = createWindow(layout, payslipText, m_parent);
    window->exec();
}

} // namespace quorvel::dispatch::ui
