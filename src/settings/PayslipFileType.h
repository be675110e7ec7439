#pragma once

#include "settings/DispatchSettings.h"

#include <QString>

namespace quorvel::settings {

// The choices of the "Setting Dialog" ("Payslip File Type") and how they map to the stored texts.
struct PayslipFileType {
    enum class Layout { DotMatrix, Graphical };

    bool isEncrypted = true;
    Layout layout = Layout::Graphical;
    PdfEncryption encryption = PdfEncryption::Aes128;

    // Only the exact "YES" means encrypted and only the exact "PDF" means graphical, so any other stored
    // text opens the dialog on "No" and "Dot Matrix".
    static PayslipFileType fromSettings(const DispatchSettings& settings);

    // Sets encryptedPDF to "YES" or "NO", PdfFormat to "DOSMODE" or "PDF", pdfEncryption, and always
    // fileType to "PDF".
    void applyTo(DispatchSettings& settings) const;

    static QString encryptedText(bool isEncrypted);
    static QString layoutText(Layout layout);

    bool operator==(const PayslipFileType&) const = default;
};

} // namespace quorvel::settings
