#pragma once

#include "dispatch/documents/PayslipFiles.h"

#include <QImage>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// What "Payslip Preview" shows for one employee, as one PDF document for the command line: the stored PDF
// exactly as stored in the Graphical format ("PDF"), the payslip layout with the employee's payslip text
// in the Dot Matrix format ("DOSMODE"). Neither carries the protection a dispatch run adds.
class PayslipPreviewDocument {
public:
    PayslipPreviewDocument(data::Connection& company, PayslipRunValues run, QImage logo = {});

    // What the operator is told when the payslip table keeps no stored documents.
    static QString noStoredPdfText(const QString& employeeNumber);

    // Raises QuorvelError for an empty or missing stored PDF and for a format the preview does not show.
    QByteArray pdf(const PayslipRecipient& recipient, const QString& pdfFormat);
    // Writes the document readable by its owner only, replacing the file as a whole.
    void write(const PayslipRecipient& recipient, const QString& pdfFormat, const QString& filePath);

private:
    data::Connection& m_company;
    PayslipRunValues m_run;
    QImage m_logo;
};

} // namespace quorvel::dispatch
