/*
 * Builds a maximised preview around a Report whose paint routine draws the pages onto whatever
 * paged device it is handed. The preview widget draws into a member printer and calls paintPages
 * whenever it needs the pages. Printing prepares a fresh printer the same way and calls the same
 * routine once the print dialog is accepted, while saving as PDF goes to the report's own save
 * routine.
 */
#include "widgets/PagePreviewDialog.h"

#include "common/QuorvelError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel::widgets {

PagePreviewDialog::PagePreviewDialog(Report report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(m_report.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    preparePrinter(*m_printer);

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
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
    // Adds a page move with its key as shortcut; the tooltip drops the mnemonic "&" from the text
    // and appends the key in the platform's own notation in brackets.
    const auto pageAction = [this, toolBar](const QString& text, QKeySequence key,
                                            void (PagePreviewDialog::*move)()) {
        QAction* action = toolBar->addAction(text, this, move);
        action->setShortcut(key);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(u'&'),
                                                         key.toString(QKeySequence::NativeText)));
    };
    pageAction(QStringLiteral("&First page"), QKeySequence(Qt::Key_Home), &PagePreviewDialog::firstPage);
    pageAction(QStringLiteral("P&revious page"), QKeySequence(Qt::Key_PageUp),
               &PagePreviewDialog::previousPage);
    // Added between the Previous and Next actions, so the page count sits between them on the
    // toolbar.
    m_pageLabel = new QLabel(toolBar);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    toolBar->addWidget(m_pageLabel);
    pageAction(QStringLiteral("&Next page"), QKeySequence(Qt::Key_PageDown), &PagePreviewDialog::nextPage);
    pageAction(QStringLiteral("&Last page"), QKeySequence(Qt::Key_End), &PagePreviewDialog::lastPage);
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("&Close"), this, &QDialog::accept);
    // The preview tells when its pages are laid out and when scrolling brings another page up.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PagePreviewDialog::showPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(m_preview, 1);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Defined here, where QPrinter is a complete type, because the unique_ptr member needs the full
// type to delete it.
PagePreviewDialog::~PagePreviewDialog() = default;

QString PagePreviewDialog::inDocumentsFolder(const QString& fileName)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents location is reported or it is not an
    // existing directory.
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QDir(folder).filePath(fileName);
}

QString PagePreviewDialog::pageText() const
{
    return m_pageLabel->text();
}

void PagePreviewDialog::showPage()
{
    const int pages = m_preview->pageCount();
    // With no pages laid out the label reads "Page 0 of 0" rather than quoting a current page.
    m_pageLabel->setText(
        QStringLiteral("Page %1 of %2").arg(pages > 0 ? m_preview->currentPage() : 0).arg(pages));
}

void PagePreviewDialog::firstPage()
{
    m_preview->setCurrentPage(1);
    showPage();
}

void PagePreviewDialog::previousPage()
{
    // Clamped to page 1: on page 1 the move stays put rather than asking for page 0.
    m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1));
    showPage();
}

void PagePreviewDialog::nextPage()
{
    // Clamped to the last page: on page 5 of 5 the move stays on 5.
    m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1));
    showPage();
}

void PagePreviewDialog::lastPage()
{
    m_preview->setCurrentPage(m_preview->pageCount());
    showPage();
}

void PagePreviewDialog::preparePrinter(QPrinter& printer) const
{
    printer.setDocName(m_report.jobName);
    // Both the preview's printer and each printing printer go through this, so the printed pages
    // get the layout the preview showed.
    printer.setPageLayout(m_report.pageLayout);
}

void PagePreviewDialog::paintPages(QPrinter* printer)
{
    // Only QuorvelError is caught and shown with the dialog's title as caption; any other
    // exception leaves this slot.
    try {
        m_report.paint(*printer);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

void PagePreviewDialog::printPages()
{
    // A separate printer, so choices made in the print dialog leave the preview's printer as it
    // was.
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
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    try {
        m_report.save(path);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

} // namespace quorvel::widgets
