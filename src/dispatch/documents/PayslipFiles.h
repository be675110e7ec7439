#pragma once

#include "dispatch/documents/EmployeeFiles.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QDateTime>
#include <QImage>
#include <functional>
#include <optional>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The row of the recipient list a payslip is made for.
struct PayslipRecipient {
    QString employeeNumber;
    std::optional<QByteArray> storedPdf; // `tpayslip`; absent when the payslip table has no such column
};

// The login values a run's payslips are read with.
struct PayslipRunValues {
    QString userId;
    QString period; // "YYYYMM"
    QString cycle;
};

// Makes the payslip files of one dispatch run. Created at the start of the run, it sets up the payslip
// query, the renderer (font and logo) and the protector once, so each employee costs only the drawing,
// the protection and one file.
class PayslipFiles {
public:
    using Clock = std::function<QDateTime()>;

    struct Setup {
        PayslipSettings settings;
        PayslipRunValues run;
        QImage logo;           // the company logo as loaded at the start of the run
        QString ownerPassword; // StartupSettings::pdfOwnerPassword
        Clock clock;           // empty: the local time now
    };

    PayslipFiles(data::Connection& company, Setup setup);

    // Reads the employee's payslip, names the files and writes the attachment. The returned object deletes
    // the employee's files when it goes, also when a later step of the run fails; an error here leaves
    // nothing behind.
    EmployeeFiles producePayslipFile(const PayslipRecipient& recipient, const QString& employeePassword);

    // `lastAttachmentFile`: the attachment of the last employee produced.
    const QString& attachmentFile() const { return m_attachmentFile; }

    PayslipQuery& payslipQuery() { return m_query; }

private:
    PayslipQuery m_query;
    PayslipRunValues m_run;
    Clock m_clock;
    PayslipRenderer m_renderer;
    PdfProtector m_protector;
    PayslipDocumentWriter m_writer;
    QString m_attachmentFile;
};

} // namespace quorvel::dispatch
