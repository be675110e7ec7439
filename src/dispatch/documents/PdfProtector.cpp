/*
 * Encrypts payslip PDFs with qpdf, from raw bytes or from a document already parsed in memory, and
 * can write the result to an owner-only file. Both protect() overloads encode the employee
 * password first and then share write(). write() picks R6 or R4 with AES from the cipher set at
 * construction and grants printing only. Each failure is raised as an Error whose code names the
 * step that failed.
 */
#include "dispatch/documents/PdfProtector.h"

#include "common/OwnerOnlyFile.h"
#include "common/PdfPasswordEncoding.h"

#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

namespace quorvel::dispatch {

// The full text puts the cause on a second line after the headline, while detail() keeps the cause
// alone; for example, code 5 for a.pdf with cause "disk full" reads "Error 5 The document could
// not be encrypted! Filename : a.pdf" and then "disk full".
PdfProtector::Error::Error(ErrorCode code, const QString& fileName, const QString& cause)
    : QuorvelError(headline(code, fileName) + QLatin1Char('\n') + cause), m_code(code), m_detail(cause)
{
}

QString PdfProtector::Error::headline(ErrorCode code, const QString& fileName)
{
    return QStringLiteral("Error %1 The document could not be encrypted! Filename : %2")
        .arg(static_cast<int>(code))
        .arg(fileName);
}

QString PdfProtector::defaultOwnerPassword()
{
    return QStringLiteral("tulip..86420");
}

PdfProtector::PdfProtector(const QString& ownerPassword, settings::PdfEncryption encryption)
    : m_encryption(encryption)
{
    // The owner password is encoded once here for the chosen cipher, so a character it cannot
    // carry stops the run before any payslip is touched.
    if (!encode(ownerPassword, m_ownerPassword)) {
        throw QuorvelError(QStringLiteral("The owner password for protected payslips holds a character "
                                          "that a PDF password cannot carry."));
    }
}

QByteArray PdfProtector::protect(const QByteArray& pdf, const QString& userPassword,
                                 const QString& fileName) const
{
    // Checked before parsing, so an empty stored PDF is reported as EmptyInput rather than as an
    // unreadable one.
    if (pdf.isEmpty()) {
        throw Error(EmptyInput, fileName,
                    QStringLiteral("The payslip PDF to protect is empty (0 bytes); a stored payslip PDF may "
                                   "have been saved without content."));
    }
    // The password is encoded before the PDF is parsed, so a password problem is reported with
    // code 3 even when the PDF is unreadable too.
    const std::string userBytes = userPasswordBytes(userPassword, fileName);

    QPDF document;
    document.setSuppressWarnings(true); // nothing may reach the console; damage that qpdf repairs is fine
    try {
        // A PDF that needs a password to open, or that qpdf cannot repair, throws here and becomes
        // UnreadableInput.
        document.processMemoryFile("payslip", pdf.constData(), static_cast<std::size_t>(pdf.size()));
    } catch (const std::exception& e) {
        throw Error(UnreadableInput, fileName,
                    QStringLiteral("The payslip is not a PDF that can be read without a password: ") +
                        QString::fromStdString(e.what()));
    }
    return write(document, userBytes, fileName, false);
}

QByteArray PdfProtector::protect(QPDF& document, const QString& userPassword, const QString& fileName) const
{
    return write(document, userPasswordBytes(userPassword, fileName), fileName, true);
}

bool PdfProtector::encode(const QString& password, std::string& encoded) const
{
    // Aes256 takes the password as UTF-8 and every other setting takes PDFDocEncoding; the owner
    // and user passwords follow the same rule.
    return m_encryption == settings::PdfEncryption::Aes256
               ? PdfPasswordEncoding::encodeUtf8(password, encoded)
               : PdfPasswordEncoding::encode(password, encoded);
}

std::string PdfProtector::userPasswordBytes(const QString& userPassword, const QString& fileName) const
{
    std::string userBytes;
    if (!encode(userPassword, userBytes)) {
        throw Error(PasswordNotEncodable, fileName,
                    QStringLiteral("The employee's password holds the character %1, which a PDF password "
                                   "cannot carry; give the employee a password without it.")
                        .arg(PdfPasswordEncoding::characterItCannotCarry(userPassword)));
    }
    return userBytes;
}

QByteArray PdfProtector::write(QPDF& document, const std::string& userBytes, const QString& fileName,
                               bool streamsAsTheyAre) const
{
    try {
        QPDFWriter writer(document);
        writer.setOutputMemory();
        if (streamsAsTheyAre)
            writer.setDecodeLevel(qpdf_dl_none);
        // qpdf sets the accessibility bit for R4 and R6 whatever is asked; ISO 32000-2 tells readers to
        // ignore that bit, so nothing more is granted in practice than printing.
        if (m_encryption == settings::PdfEncryption::Aes256) {
            // qpdf marks the file PDF 1.7 with Adobe's extension level 8, which is how R6 files are
            // written for readers that predate PDF 2.0.
            writer.setR6EncryptionParameters(userBytes.c_str(), m_ownerPassword.c_str(),
                                             /*allow_accessibility*/ false, /*allow_extract*/ false,
                                             /*allow_assemble*/ false, /*allow_annotate_and_form*/ false,
                                             /*allow_form_filling*/ false, /*allow_modify_other*/ false,
                                             qpdf_r3p_full, /*encrypt_metadata*/ true);
        } else {
            // Every cipher setting other than Aes256 comes here: R4 with use_aes set, so the
            // streams get AES-128 rather than RC4.
            writer.setR4EncryptionParametersInsecure(
                userBytes.c_str(), m_ownerPassword.c_str(), /*allow_accessibility*/ false,
                /*allow_extract*/ false, /*allow_assemble*/ false, /*allow_annotate_and_form*/ false,
                /*allow_form_filling*/ false, /*allow_modify_other*/ false, qpdf_r3p_full,
                /*encrypt_metadata*/ true, /*use_aes*/ true);
        }
        writer.write();
        const std::shared_ptr<Buffer> output = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(output->getBuffer()),
                          static_cast<qsizetype>(output->getSize()));
    } catch (const std::exception& e) {
        // Only failures in qpdf's setup and writing land here; password encoding errors are raised
        // earlier, outside this try, and keep their own code.
        throw Error(ProtectionFailed, fileName,
                    QStringLiteral("The PDF library failed to encrypt the payslip: ") +
                        QString::fromStdString(e.what()));
    }
}

void PdfProtector::protectFileTo(const QByteArray& pdf, const QString& userPassword,
                                 const QString& outPath) const
{
    // outPath also serves as the file name in errors, so every failure names the destination; an
    // Error from protect() passes through unchanged.
    const QByteArray protectedPdf = protect(pdf, userPassword, outPath);
    try {
        OwnerOnlyFile::write(outPath, protectedPdf);
    } catch (const QuorvelError& e) { // the system's reason and the path, see OwnerOnlyFile::Error
        // A failed owner-only write keeps its own text as the detail and is raised again with code
        // WriteFailed.
        throw Error(WriteFailed, outPath, e.text());
    }
}

} // namespace quorvel::dispatch
