#pragma once

#include <QString>
#include <string>

namespace quorvel {

// What a PDF password can carry. Passwords of AES-128 protection (R4) are bytes in PDFDocEncoding; a
// character outside it would silently become "?" and the employee's own password would not open the file.
// AES-256 (R6) takes UTF-8 and could carry more, but the office may switch between the two: one rule for
// both keeps every password usable with either. The protection itself and every place that stores a
// password for it share this one rule.
class PdfPasswordEncoding {
public:
    // The password in PDFDocEncoding; false when a character cannot be carried.
    static bool encode(const QString& password, std::string& encoded);

    // The password as AES-256 (R6) takes it: UTF-8; false when a character cannot be carried (the same rule
    // as encode, whose characters are all composed already). The standard asks for SASLprep, which would
    // also fold compatibility characters ("²" to "2"); qpdf, poppler, MuPDF and pdf.js take the typed bytes
    // as they are, so folding would lock those readers out of a password holding one.
    static bool encodeUtf8(const QString& password, std::string& encoded);

    // Names the first character of the password that a PDF password cannot carry, as an error text does
    // ("\"€\" (U+20AC)"; a control character by its code alone), and never the password itself; empty when
    // the password can protect a payslip.
    static QString characterItCannotCarry(const QString& password);
};

} // namespace quorvel
