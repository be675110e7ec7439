#pragma once

#include <QString>
#include <optional>

namespace quorvel::settings {

// The cipher a protected payslip is written with (setting PDFENCRYPTION). AES-128 is what every
// installation has always sent; AES-256 costs someone guessing the password far more per try, and a
// few very old readers cannot open it (see the README's reader table).
enum class PdfEncryption {
    Aes128, // revision 4, PDF 1.6
    Aes256, // revision 6, PDF 2.0 (written as PDF 1.7 with Adobe's extension level 8, as readers expect)
};

// How the settings file and the command line spell the choice.
class PdfEncryptionText {
public:
    // "AES128" or "AES256".
    static QString of(PdfEncryption encryption);
    // The choice a text names, whatever its case; nothing for any other text.
    static std::optional<PdfEncryption> parse(const QString& text);
    // "AES128 or AES256", for error texts.
    static QString choices();
};

} // namespace quorvel::settings
