#pragma once

#include <QDialog>
#include <QPageLayout>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewWidget;

namespace quorvel::dispatch::ui {

// A report preview: opens maximised, shows the pages as they will print, and lets the operator print them
// (with the print dialog) or save them as a PDF file. The pages come from one painter routine, which is
// handed the preview's device and the printer's alike, so the paper matches the screen.
class PagePreviewDialog : public QDialog {
    Q_OBJECT
public:
    using PaintPages = std::function<void(QPagedPaintDevice&)>;
    using SavePdf = std::function<void(const QString& filePath)>;

    struct Report {
        QString caption;
        QString jobName; // the print job's name
        QPageLayout pageLayout;
        PaintPages paint;
        SavePdf save;
        QString suggestedFile; // offered by the save dialog
    };

    explicit PagePreviewDialog(Report report, QWidget* parent = nullptr);
    ~PagePreviewDialog() override;

    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    const QString& suggestedFile() const { return m_report.suggestedFile; }

public Q_SLOTS:
    void printPages();
    void saveAsPdf();

private Q_SLOTS:
    void paintPages(QPrinter* printer);

private:
    void preparePrinter(QPrinter& printer) const;

    Report m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
};

} // namespace quorvel::dispatch::ui
