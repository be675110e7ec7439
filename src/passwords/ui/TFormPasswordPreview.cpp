#include "passwords/ui/TFormPasswordPreview.h"

#include "passwords/PasswordReportLayout.h"
#include "passwords/PasswordReportPdf.h"

namespace quorvel::passwords::ui {

TFormPasswordPreview::TFormPasswordPreview(const PasswordReportContent& content, QWidget* parent)
    : PagePreviewDialog(
          Report{QStringLiteral("Quorvel Password Report"), QStringLiteral("Report2"),
                 PasswordReportLayout::pageLayout(),
                 [content](QPagedPaintDevice& device) { PasswordReportLayout::paint(device, content); },
                 [content](const QString& path) { PasswordReportPdf::write(path, content); },
                 suggestedFileName()},
          parent)
{
}

QString TFormPasswordPreview::suggestedFileName()
{
    return PagePreviewDialog::inDocumentsFolder(QStringLiteral("Report.pdf"));
}

} // namespace quorvel::passwords::ui
