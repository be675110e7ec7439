/*
 * Converts the payslip file type between its settings texts and a typed value. Reading compares
 * the texts exactly, and writing stores the canonical texts.
 */
#include "settings/PayslipFileType.h"

namespace quorvel::settings {

namespace {
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");
const QString kDosMode = QStringLiteral("DOSMODE");
const QString kPdf = QStringLiteral("PDF");
} // namespace

PayslipFileType PayslipFileType::fromSettings(const DispatchSettings& settings)
{
    PayslipFileType type;
    // Case counts: "yes" or an unset "N" reads as unprotected.
    type.isEncrypted = settings.encryptedPDF == kYes;
    // Only an exact "PDF" means graphical; anything else, including an unset value, reads as
    // DotMatrix.
    type.layout = settings.PdfFormat == kPdf ? Layout::Graphical : Layout::DotMatrix;
    type.encryption = settings.pdfEncryption;
    return type;
}

void PayslipFileType::applyTo(DispatchSettings& settings) const
{
    // The file type is always written as "PDF", whatever was stored before.
    settings.fileType = kPdf;
    settings.encryptedPDF = encryptedText(isEncrypted);
    settings.PdfFormat = layoutText(layout);
    settings.pdfEncryption = encryption;
}

QString PayslipFileType::encryptedText(bool isEncrypted)
{
    return isEncrypted ? kYes : kNo;
}

QString PayslipFileType::layoutText(Layout layout)
{
    // Graphical, the only other layout, maps to "PDF", so fromSettings reads both texts back to
    // the same layout.
    return layout == Layout::DotMatrix ? kDosMode : kPdf;
}

} // namespace quorvel::settings
