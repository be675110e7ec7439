#pragma once

#include <QDateTime>
#include <QString>

namespace quorvel::dispatch {

// The names of one employee's payslip files in the work folder W (the folder followed by the platform's
// separator), with E the employee number reduced by KeepAlphaNumeric, P the payroll period and T the local
// time "yyMMddHHmmss" taken once when the names are built:
//   work file        W + E + "_" + T + ".pdf"
//   attachment       W + E + "_payadvice_" + P + ".pdf"
//   preview file     W + E + "py" + P + ".pdf"
// The folder is joined as it is written; a trailing separator in it is kept as it stands.
class PayslipFileNames {
public:
    PayslipFileNames(const QString& workFolder, const QString& employeeNumber, const QString& period,
                     const QDateTime& now);

    const QString& workFile() const { return m_workFile; }
    const QString& attachmentFile() const { return m_attachmentFile; }

    static QString previewFile(const QString& workFolder, const QString& employeeNumber,
                               const QString& period);

private:
    QString m_workFile;
    QString m_attachmentFile;
};

} // namespace quorvel::dispatch
