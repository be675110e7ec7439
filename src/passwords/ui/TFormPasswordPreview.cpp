/*
 * Builds the password report preview by handing the shared page preview dialog one report
 * description: its title, a name, the report's page layout, a painter for screen and print, a PDF
 * writer and the file name offered on save.
 */
#include "passwords/ui/TFormPasswordPreview.h"

#include "passwords/PasswordReportLayout.h"
#include "passwords/PasswordReportPdf.h"

namespace quorvel::passwords::ui {

// Both lambdas capture the content by value, so the preview keeps its own copy after the caller's
// content is gone.
TFormPasswordPreview::TFormPasswordPreview(const PasswordReportContent& content, const QString& companyCode,
                                           QWidget* parent)
    : PagePreviewDialog(
          Report{QStringLiteral("Quorvel Password Report"), QStringLiteral("Report2"),
                 PasswordReportLayout::pageLayout(),
                 [content](QPagedPaintDevice& device) { PasswordReportLayout::paint(device, content); },
                 [content](const QString& path) { PasswordReportPdf::write(path, content); },
                 suggestedFileName(companyCode)},
          parent)
{
}

QString TFormPasswordPreview::suggestedFileName(const QString& companyCode)
{
    return PagePreviewDialog::inDocumentsFolder(QStringLiteral("Passwords %1.pdf").arg(companyCode));
}

} // namespace quorvel::passwords::ui
