#include "dispatch/documents/PayslipDocumentWriter.h"

#include "common/QuorvelError.h"
#include "common/OwnerOnlyFile.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QFileInfo>

namespace quorvel::dispatch {

PayslipDocumentWriter::PayslipDocumentWriter(PayslipSettings settings, const PayslipRenderer& renderer,
                                             const PdfProtector& protector)
    : m_settings(std::move(settings)), m_renderer(renderer), m_protector(protector)
{
}

void PayslipDocumentWriter::requireWorkFolder(const QString& workFolder, const QString& employeeNumber)
{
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
