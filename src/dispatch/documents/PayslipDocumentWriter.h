#pragma once

#include "dispatch/documents/PayslipSettings.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace quorvel::dispatch {

class DirectPayslipWriter;
class PayslipRenderer;
class PdfProtector;

// What one employee's payslip file is made of.
struct PayslipDocument {
    QString employeeNumber;
    QString employeePassword; // E_PASS, the password that opens a protected file
    QString payslipText;      // printed in the Dot Matrix format
    std::optional<QByteArray>
        storedPdf; // Graphical format; absent when the payslip table has no TPAYSLIP column
};

// Writes an employee's attachment in the format and protection the settings ask for. When protection
// applies, the unprotected document exists only in memory: the rendered or stored PDF is protected there
// and only the protected file reaches the work folder. Every file written is readable by its owner only.
//
// A Dot Matrix payslip of printable ASCII is written directly (DirectPayslipWriter), protected in the same
// write; the writer's template is made at the first such payslip. Use a writer on one thread only.
class PayslipDocumentWriter {
public:
    PayslipDocumentWriter(PayslipSettings settings, const PayslipRenderer& renderer,
                          const PdfProtector& protector);
    ~PayslipDocumentWriter();

    const PayslipSettings& settings() const { return m_settings; }

    // Raises QuorvelError for a missing work folder, a missing stored PDF column or a failed write, and
    // PdfProtector::Error when protection fails.
    void write(const PayslipDocument& document, const QString& attachmentFile) const;

    // Protects pdf with the employee's password and writes the result to attachmentFile. A failure raises
    // "Error <code> The document could not be encrypted! Filename : <attachmentFile>".
    void doEncrypPDF(const QByteArray& pdf, const QString& attachmentFile, const QString& password) const;

    // The work folder is the office's choice and is never created here.
    static void requireWorkFolder(const QString& workFolder, const QString& employeeNumber);

private:
    QByteArray documentBytes(const PayslipDocument& document) const;
    // Nothing when the renderer's font cannot be written directly.
    const DirectPayslipWriter* directWriter() const;

    PayslipSettings m_settings;
    const PayslipRenderer& m_renderer;
    const PdfProtector& m_protector;
    mutable std::unique_ptr<DirectPayslipWriter> m_direct;
    mutable bool m_directTried = false;
};

} // namespace quorvel::dispatch
