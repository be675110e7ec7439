#include "passwords/ui/TFormPasswordPreview.h"

#include "app/QuorvelError.h"
#include "passwords/PasswordReportLayout.h"
#include "passwords/PasswordReportPdf.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace quorvel::passwords::ui {

namespace {
const QString jobName = QStringLiteral("Report2");
}

TFormPasswordPreview::TFormPasswordPreview(PasswordReportContent content, QWidget* parent)
    : QDialog(parent), m_content(std::move(content)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("Quorvel Password Report"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    m_printer->setDocName(jobName);
    m_printer->setPageLayout(PasswordReportLayout::pageLayout());

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TFormPasswordPreview::paintPages);

    auto* toolBar = new QToolBar(this);
    toolBar->addAction(QStringLiteral("&Print..."), this, &TFormPasswordPreview::printReport);
    toolBar->addAction(QStringLiteral("&Save as PDF..."), this, &TFormPasswordPreview::saveReport);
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

TFormPasswordPreview::~TFormPasswordPreview() = default;

QString TFormPasswordPreview::suggestedFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Report.pdf"));
}

void TFormPasswordPreview::paintPages(QPrinter* printer)
{
    try {
        PasswordReportLayout::paint(*printer, m_content);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

void TFormPasswordPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(PasswordReportLayout::pageLayout());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    paintPages(&printer);
}

void TFormPasswordPreview::saveReport()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Report"), suggestedFileName(), QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    try {
        PasswordReportPdf::write(path, m_content);
    } catch (const QuorvelError& e) {
        QMessageBox::critical(this, windowTitle(), e.text());
    }
}

} // namespace quorvel::passwords::ui
