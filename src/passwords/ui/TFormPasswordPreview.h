#pragma once

#include "widgets/PagePreviewDialog.h"
#include "passwords/PasswordReportContent.h"

namespace quorvel::passwords::ui {

// The on-screen preview of the password report, "Quorvel Password Report": the shared report preview
// (maximised; print, or save as an unprotected PDF) fed by the password report's painter routine.
class TFormPasswordPreview : public widgets::PagePreviewDialog {
    Q_OBJECT
public:
    explicit TFormPasswordPreview(const PasswordReportContent& content, QWidget* parent = nullptr);

    // The file name offered when saving: Report.pdf in the user's documents folder.
    static QString suggestedFileName();
};

} // namespace quorvel::passwords::ui
