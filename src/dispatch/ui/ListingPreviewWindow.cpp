/*
 * Builds and runs the modal preview of a send listing. A report description with paint and save
 * callbacks, page layout and suggested file name is handed to PagePreviewDialog, and show blocks
 * until it closes.
 */
#include "dispatch/ui/ListingPreviewWindow.h"

#include "dispatch/reports/SendListingLayout.h"
#include "dispatch/reports/SendListingPdf.h"
#include "widgets/PagePreviewDialog.h"

namespace quorvel::dispatch::ui {

QString ListingPreviewWindow::fileNameFor(const QString& companyCode, const QString& period,
                                          const QString& cycle)
{
    // Company X, period P and cycle C give "Send listing X PC.pdf"; period and cycle are joined
    // without a space.
    return QStringLiteral("Send listing %1 %2%3.pdf").arg(companyCode, period, cycle);
}

std::unique_ptr<PagePreviewDialog>
ListingPreviewWindow::ppReport2PreviewFormCreate(const SendListingContent& content, const QString& fileName,
                                                 QWidget* parent)
{
    PagePreviewDialog::Report report;
    report.caption = QStringLiteral("Payslip Checking Report");
    report.jobName = SendListingPdf::documentTitle();
    report.pageLayout = SendListingLayout::pageLayout();
    // Both lambdas capture content by value, so the dialog can repaint or save after the caller's
    // object is gone.
    report.paint = [content](QPagedPaintDevice& device) { SendListingLayout::paint(device, content); };
    report.save = [content](const QString& path) { SendListingPdf::write(path, content); };
    report.suggestedFile = PagePreviewDialog::inDocumentsFolder(
        fileName.isEmpty() ? QStringLiteral("Send listing.pdf") : fileName);
    return std::make_unique<PagePreviewDialog>(std::move(report), parent);
}

void ListingPreviewWindow::show(const SendListingContent& content)
{
    const std::unique_ptr<PagePreviewDialog> window =
        ppReport2PreviewFormCreate(content, m_fileName, m_parent);
    window->exec();
}

} // namespace quorvel::dispatch::ui
