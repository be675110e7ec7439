/*
 * Produces one employee's payslip attachment per call. It reads the payslip text for the run's
 * user, period and cycle, builds the file names from the writer's work folder and the clock, and
 * hands the document to the writer.
 */
#include "dispatch/documents/PayslipFiles.h"

#include "dispatch/documents/PayslipFileNames.h"

namespace quorvel::dispatch {

// Members start in declaration order. The protector reads setup.settings before the writer takes
// it over, and the renderer and protector the writer is given are already built.
PayslipFiles::PayslipFiles(data::Connection& company, Setup setup)
    : m_query(company), m_run(std::move(setup.run)),
      m_clock(setup.clock ? std::move(setup.clock) : Clock(&QDateTime::currentDateTime)),
      m_renderer(PayslipLayout(std::move(setup.logo))),
      m_protector(setup.ownerPassword, setup.settings.encryption),
      m_writer(std::move(setup.settings), m_renderer, m_protector)
{
}

EmployeeFiles PayslipFiles::producePayslipFile(const PayslipRecipient& recipient,
                                               const QString& employeePassword)
{
    PayslipDocument document;
    document.employeeNumber = recipient.employeeNumber;
    document.employeePassword = employeePassword;
    document.storedPdf = recipient.storedPdf;
    document.payslipText = m_query.read(m_run.userId, m_run.period, m_run.cycle, recipient.employeeNumber);

    const PayslipFileNames names(m_writer.settings().workFolder, recipient.employeeNumber, m_run.period,
                                 m_clock());
    // This is set before writing, so after a failed write attachmentFile() still names the failing
    // employee's attachment.
    m_attachmentFile = names.attachmentFile();
    // Owned before anything is written, so that a failure half-way removes what was made.
    EmployeeFiles files(names.workFile(), names.attachmentFile());
    m_writer.write(document, names.attachmentFile());
    return files;
}

} // namespace quorvel::dispatch
