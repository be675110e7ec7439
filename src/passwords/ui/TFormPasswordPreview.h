#pragma once

#include "passwords/PasswordReportContent.h"
#include "widgets/PagePreviewDialog.h"

namespace quorvel::passwords::ui {

// The on-screen preview of the password report, "Quorvel Password Report": the shared report preview
// (maximised; print, or save as an unprotected PDF) fed by the password report's painter routine.
class TFormPasswordPreview : public widgets::PagePreviewDialog {
    Q_OBJECT
public:
    TFormPasswordPreview(const PasswordReportContent& content, const QString& companyCode,
                         QWidget* parent = nullptr);

    // The file name offered when saving: "Passwords <company>.pdf" in the user's documents folder, a
    // name of its own that a saved send listing does not overwrite.
    static QString suggestedFileName(const QString& companyCode);
};

} // namespace quorvel::passwords::ui
