/*
 * Builds the PDF bytes that the payslip preview shows for one employee. The choice follows the
 * format text. "PDF" returns the recipient's stored document unchanged, once it is known to exist
 * and to be non-empty. "DOSMODE" reads the payslip text for the run's user, period and cycle and
 * renders it with a layout built from the logo. write() goes through pdf().
 */
#include "dispatch/reports/PayslipPreviewDocument.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PayslipRenderer.h"

namespace quorvel::dispatch {

PayslipPreviewDocument::PayslipPreviewDocument(data::Connection& company, PayslipRunValues run, QImage logo)
    : m_company(company), m_run(std::move(run)), m_logo(std::move(logo))
{
}

QString PayslipPreviewDocument::noStoredPdfText(const QString& employeeNumber)
{
    return QStringLiteral(
               "The payslip of employee %1 cannot be previewed in the Graphical format: the payslip "
               "table has no TPAYSLIP column with stored PDF documents. Choose the Dot Matrix format "
               "in the settings.")
        .arg(employeeNumber);
}

QByteArray PayslipPreviewDocument::pdf(const PayslipRecipient& recipient, const QString& pdfFormat)
{
    if (pdfFormat == QLatin1String("PDF")) {
        if (!recipient.storedPdf) {
            throw QuorvelError(noStoredPdfText(recipient.employeeNumber));
        }
        // The column exists but this row's document has no bytes, which gets its own message apart
        // from the missing column above.
        if (recipient.storedPdf->isEmpty()) {
            throw QuorvelError(QStringLiteral("Empty Payslip PDF file!"));
        }
        return *recipient.storedPdf;
    }
    if (pdfFormat == QLatin1String("DOSMODE")) {
        PayslipQuery query(m_company);
        // The user, period and cycle come from the run values given at construction; only the
        // employee number varies per call.
        const QString text = query.read(m_run.userId, m_run.period, m_run.cycle, recipient.employeeNumber);
        return PayslipRenderer(PayslipLayout(m_logo)).render(text);
    }
    // Any other format text, including an empty one, ends here.
    throw QuorvelError(QStringLiteral("Payslip Preview shows nothing in the payslip format \"%1\": choose "
                                      "Dot Matrix (DOSMODE) or Graphical (PDF) in the settings.")
                           .arg(pdfFormat));
}

void PayslipPreviewDocument::write(const PayslipRecipient& recipient, const QString& pdfFormat,
                                   const QString& filePath)
{
    // pdf() is evaluated before OwnerOnlyFile::write is called, so a format or stored-document
    // error is raised before the file is touched.
    OwnerOnlyFile::write(filePath, pdf(recipient, pdfFormat));
}

} // namespace quorvel::dispatch
