#pragma once

#include "passwords/PasswordReportContent.h"

#include <QDialog>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace quorvel::passwords::ui {

// The on-screen preview of the password report, "Quorvel Password Report": opens maximised, shows the
// pages as they will print, and lets the operator print them or save them as an unprotected PDF.
class TFormPasswordPreview : public QDialog {
    Q_OBJECT
public:
    explicit TFormPasswordPreview(PasswordReportContent content, QWidget* parent = nullptr);
    ~TFormPasswordPreview() override;

    // The file name offered when saving: Report.pdf in the user's documents folder.
    static QString suggestedFileName();

public Q_SLOTS:
    void printReport();
    void saveReport();

private Q_SLOTS:
    void paintPages(QPrinter* printer);

private:
    PasswordReportContent m_content;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
};

} // namespace quorvel::passwords::ui
