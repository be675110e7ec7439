#pragma once

#include "settings/DispatchSettings.h"

#include <QString>

namespace quorvel::dispatch {

// The dispatch window's settings that decide how a payslip file is made.
struct PayslipSettings {
    QString pdfFormat;    // `PdfFormat`: "DOSMODE" prints the text layout, anything else uses the stored PDF
    QString encryptedPdf; // `encryptedPDF`: "NO" switches protection off, any other value on
    bool isPayslipEncrypted =
        false;          // `isPayslip_encrypted`: the payroll system protects its stored PDFs itself
    QString workFolder; // `tempDir`
    settings::PdfEncryption encryption = settings::PdfEncryption::Aes128; // `pdfEncryption`

    // The one place that reads them from the dispatch window's settings; isPayslipEncrypted comes from
    // the company's parameters (CUSTOM), not from the settings file.
    static PayslipSettings from(const settings::DispatchSettings& settings, bool isPayslipEncrypted)
    {
        return {settings.PdfFormat, settings.encryptedPDF, isPayslipEncrypted, settings.tempDir,
                settings.pdfEncryption};
    }

    bool isDotMatrix() const { return pdfFormat == QLatin1String("DOSMODE"); }
    // Protecting an already protected stored PDF again would lock the employee out with a second password.
    bool protectionApplies() const { return encryptedPdf != QLatin1String("NO") && !isPayslipEncrypted; }
};

} // namespace quorvel::dispatch
