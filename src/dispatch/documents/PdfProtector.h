#pragma once

#include "common/QuorvelError.h"
#include "settings/PdfEncryption.h"

#include <QByteArray>
#include <QString>
#include <string>

class QPDF;

namespace quorvel::dispatch {

// Puts the payslip protection on a PDF: 128-bit AES (R4/V4, AESV2, the file becomes PDF 1.6) or, when the
// office chose it, 256-bit AES (R6/V5, AESV3, PDF 2.0's encryption), the employee's password to open it,
// and an owner password that guards the permissions. Readers may print, at full quality; copying,
// changing, annotating, filling forms and assembling pages are withheld. Both ciphers grant the same.
//
// What a guess costs is the cipher's password check: R4's is 51 MD5 rounds and 20 RC4 passes, R6's at
// least 64 rounds of SHA-256/384/512 over AES-encrypted blocks; bench_PasswordGuessing measures both.
//
// One protector serves a whole dispatch run: it holds only the prepared owner password, so each call costs
// no more than the PDF library's own work (about half a millisecond for a one-page payslip).
class PdfProtector {
public:
    // The numbers shown in "Error <code> The document could not be encrypted! Filename : <path>".
    enum ErrorCode : int {
        EmptyInput = 1,           // no bytes to protect, e.g. an empty stored PDF
        UnreadableInput = 2,      // not a PDF, damaged beyond repair, or already needs a password to open
        PasswordNotEncodable = 3, // the employee password holds a character PDFDocEncoding cannot carry
        ProtectionFailed = 4,     // the PDF library failed while encrypting the document
        WriteFailed = 5,          // the protected document could not be put in place as a file
    };

    // The text is the fixed line "Error <code> The document could not be encrypted! Filename : <path>"
    // followed, on a second line, by the cause: without it the operator could not tell a full disk from an
    // empty stored PDF. Neither line ever holds a password.
    class Error : public QuorvelError {
    public:
        Error(ErrorCode code, const QString& fileName, const QString& cause);
        ErrorCode code() const noexcept { return m_code; }
        // The first line alone.
        static QString headline(ErrorCode code, const QString& fileName);
        // The second line alone.
        const QString& detail() const noexcept { return m_detail; }

    private:
        ErrorCode m_code;
        QString m_detail;
    };

    // What the owner password setting holds until the office sets its own.
    static QString defaultOwnerPassword();

    // Raises QuorvelError when the owner password holds a character PDFDocEncoding cannot carry.
    explicit PdfProtector(const QString& ownerPassword,
                          settings::PdfEncryption encryption = settings::PdfEncryption::Aes128);

    settings::PdfEncryption encryption() const noexcept { return m_encryption; }

    // Returns the protected document. fileName names the file the result is meant for; it appears only in
    // the error text.
    QByteArray protect(const QByteArray& pdf, const QString& userPassword,
                       const QString& fileName = {}) const;

    // The same protection for a document the caller has built in memory (a payslip cut out of a batch),
    // written once instead of being written plain, read back and written again. Its streams go out as they
    // are (still compressed, now encrypted): the caller's are compressed already.
    QByteArray protect(QPDF& document, const QString& userPassword, const QString& fileName = {}) const;

    // Protects and writes the result to outPath, readable by the owner only (mode 0600). The document is
    // written beside outPath under a temporary name and then renamed over it, so a failure at any step
    // leaves neither a partial file nor the temporary one behind.
    void protectFileTo(const QByteArray& pdf, const QString& userPassword, const QString& outPath) const;

private:
    std::string userPasswordBytes(const QString& userPassword, const QString& fileName) const;
    QByteArray write(QPDF& document, const std::string& userBytes, const QString& fileName,
                     bool streamsAsTheyAre) const;

    // The password's bytes as the cipher takes them (PDFDocEncoding for AES-128, UTF-8 for AES-256).
    bool encode(const QString& password, std::string& encoded) const;

    settings::PdfEncryption m_encryption;
    std::string m_ownerPassword; // already encoded for the cipher
};

} // namespace quorvel::dispatch
