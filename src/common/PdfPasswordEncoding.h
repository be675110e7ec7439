#pragma once

#include <QString>
#include <string>

namespace quorvel {

// What a PDF password can carry. Passwords of the payslips' encryption (R4) are bytes in PDFDocEncoding;
// a character outside it would silently become "?" and the employee's own password would not open the
// file. The protection itself and every place that stores a password for it share this one rule.
class PdfPasswordEncoding {
public:
    // The password in PDFDocEncoding; false when a character cannot be carried.
    static bool encode(const QString& password, std::string& encoded);

    // Names the first character of the password that a PDF password cannot carry, as an error text does
    // ("\"€\" (U+20AC)"; a control character by its code alone), and never the password itself; empty when
    // the password can protect a payslip.
    static QString characterItCannotCarry(const QString& password);
};

} // namespace quorvel
