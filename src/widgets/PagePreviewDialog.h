#pragma once

#include <QDialog>
#include <QPageLayout>
#include <functional>
#include <memory>

class QLabel;
class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewWidget;

namespace quorvel::widgets {

// A report preview: opens maximised, shows the pages as they will print with "Page N of M", lets the
// operator move between them (also with Page Up/Down, Home and End) and print them (with the print
// dialog) or save them as a PDF file. The pages come from one painter routine, which is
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
    // The file name in the user's documents folder (the XDG one on Linux), or in the home folder when
    // there is no such folder: the save dialog should not open in whatever folder the program runs in.
    static QString inDocumentsFolder(const QString& fileName);
    // "Page N of M" as the toolbar shows it.
    QString pageText() const;

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

public Q_SLOTS:
    void printPages();
    void saveAsPdf();

private Q_SLOTS:
    void paintPages(QPrinter* printer);

private:
    void preparePrinter(QPrinter& printer) const;
    void showPage();

    Report m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageLabel = nullptr;
};

} // namespace quorvel::widgets
