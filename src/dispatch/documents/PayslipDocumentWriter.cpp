/*
 * Decides how each employee's attachment is produced. A Dot Matrix payslip whose text canDraw()
 * accepts goes through the DirectPayslipWriter, made at the first use, with protection in the same
 * write. Otherwise the text is rendered by PayslipRenderer or the stored PDF is taken, then
 * protected through PdfProtector or written as is. Every path writes through OwnerOnlyFile.
 */
#include "dispatch/documents/PayslipDocumentWriter.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "dispatch/documents/DirectPayslipWriter.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QFileInfo>

namespace quorvel::dispatch {

PayslipDocumentWriter::PayslipDocumentWriter(PayslipSettings settings, const PayslipRenderer& renderer,
                                             const PdfProtector& protector)
    : m_settings(std::move(settings)), m_renderer(renderer), m_protector(protector)
{
}

PayslipDocumentWriter::~PayslipDocumentWriter() = default;

const DirectPayslipWriter* PayslipDocumentWriter::directWriter() const
{
    // Tried only once: when make() returns nothing or throws, it is not retried, and every later
    // Dot Matrix payslip goes through the renderer.
    if (!m_directTried) {
        m_directTried = true;
        try {
            m_direct = DirectPayslipWriter::make(m_renderer.layout());
        } catch (const std::exception&) {
            // Drawn through Qt instead, which reports the failure for the payslip in question.
        }
    }
    return m_direct.get();
}

void PayslipDocumentWriter::requireWorkFolder(const QString& workFolder, const QString& employeeNumber)
{
    // Checked before anything is rendered, so a missing folder fails early for each employee with
    // a message that names them.
    if (!QFileInfo(workFolder).isDir()) {
        throw QuorvelError(
            QStringLiteral("The work folder \"%1\" does not exist, so the payslip file of employee "
                           "%2 cannot be written. Create the folder or choose another one in the "
                           "settings.")
                .arg(workFolder, employeeNumber));
    }
}

QByteArray PayslipDocumentWriter::documentBytes(const PayslipDocument& document) const
{
    // A Dot Matrix payslip comes here only when the direct path was not taken: its text has
    // characters canDraw() rejects, or no direct writer could be made.
    if (m_settings.isDotMatrix()) {
        return m_renderer.render(document.payslipText);
    }
    if (!document.storedPdf) {
        throw QuorvelError(
            QStringLiteral("The payslip of employee %1 cannot be sent in the Graphical format: the "
                           "payslip table has no TPAYSLIP column with stored PDF documents. "
                           "Choose the Dot Matrix format in the settings.")
                .arg(document.employeeNumber));
    }
    return *document.storedPdf;
}

void PayslipDocumentWriter::write(const PayslipDocument& document, const QString& attachmentFile) const
{
    requireWorkFolder(m_settings.workFolder, document.employeeNumber);
    // Protection is checked only after a direct writer exists, so the protected and unprotected
    // cases both use the same writer.
    if (m_settings.isDotMatrix() && DirectPayslipWriter::canDraw(document.payslipText)) {
        if (const DirectPayslipWriter* direct = directWriter()) {
            if (!m_settings.protectionApplies()) {
                OwnerOnlyFile::write(attachmentFile, direct->write(document.payslipText));
                return;
            }
            const QByteArray protectedPdf =
                direct->write(document.payslipText, m_protector, document.employeePassword, attachmentFile);
            try {
                OwnerOnlyFile::write(attachmentFile, protectedPdf);
            } catch (const QuorvelError& e) { // as PdfProtector::protectFileTo reports it
                // The settings' password protection applies, and the protected PDF built in memory
                // failed to reach the disk; the caller gets the protector's error type with
                // WriteFailed instead of a QuorvelError.
                throw PdfProtector::Error(PdfProtector::WriteFailed, attachmentFile, e.text());
            }
            return;
        }
    }
    // Reached for the Graphical format, for a text canDraw() rejects, and when no direct writer
    // exists.
    const QByteArray pdf = documentBytes(document);
    if (m_settings.protectionApplies()) {
        doEncrypPDF(pdf, attachmentFile, document.employeePassword);
    } else {
        OwnerOnlyFile::write(attachmentFile, pdf);
    }
}

void PayslipDocumentWriter::doEncrypPDF(const QByteArray& pdf, const QString& attachmentFile,
                                        const QString& password) const
{
    m_protector.protectFileTo(pdf, password, attachmentFile);
}

} // namespace quorvel::dispatch
