/*
 * A maximised preview dialog driven by a Report. The preview widget asks paintPages for pages on
 * the dialog's own printer, Print paints into a fresh printer the user configures, and Save as PDF
 * hands the chosen path to the report's save callback. A QuorvelError raised while painting or
 * saving is shown in a message box and the dialog stays open.
 */
#include "dispatch/ui/PagePreviewDialog.h"

#include "app/QuorvelError.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace quorvel::dispatch::ui {

PagePreviewDialog::PagePreviewDialog(Report report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(m_report.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    preparePrinter(*m_printer);

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    // The preview fills its pages through paintPages, painting on the dialog's printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PagePreviewDialog::paintPages);

    auto* toolBar = new QToolBar(this);
    toolBar->addAction(QStringLiteral("&Print..."), this, &PagePreviewDialog::printPages);
    toolBar->addAction(QStringLiteral("&Save as PDF..."), this, &PagePreviewDialog::saveAsPdf);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Zoom &in"), m_preview, &QPrintPreviewWidget::zoomIn);
    toolBar->addAction(QStringLiteral("Zoom &out"), m_preview, &QPrintPreviewWidget::zoomOut);
    toolBar->addAction(QStringLiteral("Whole &page"), m_preview, &QPrintPreviewWidget::fitInView);
    toolBar->addAction(QStringLiteral("Page &width"), m_preview, &QPrintPreviewWidget::fitToWidth);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("&Close"), this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(m_preview, 1);
    setWindowState(windowState() | Qt::WindowMaximized);
}

PagePreviewDialog::~PagePreviewDialog() = default;

// Used for both the preview printer and each print job, so both carry the report's job name and
// page layout.
void PagePreviewDialog::preparePrinter(QPrinter& printer) const
{
    printer.setDocName(m_report.jobName);
    printer.setPageLayout(m_report.pageLayout);
}

void PagePreviewDialog::paintPages(QPrinter* printer)
{
    try {
        m_report.paint(*printer);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

void PagePreviewDialog::printPages()
{
    // A fresh printer per job keeps choices made in the print dialog off the preview's printer.
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    paintPages(&printer);
}

void PagePreviewDialog::saveAsPdf()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save as PDF"), m_report.suggestedFile, QStringLiteral("PDF files (*.pdf)"));
    // Cancelling the file dialog returns an empty path, so nothing is saved.
    if (path.isEmpty()) {
        return;
    }
    try {
        m_report.save(path);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

} // namespace quorvel::dispatch::ui
