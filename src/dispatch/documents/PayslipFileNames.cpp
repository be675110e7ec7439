/*
 * Builds the paths of one employee's payslip files by joining the work folder, the platform
 * separator, the employee number as KeepAlphaNumeric returns it, and a fixed suffix. Only the work
 * file carries the build time.
 */
#include "dispatch/documents/PayslipFileNames.h"

#include "dispatch/documents/KeepAlphaNumeric.h"

#include <QDir>

namespace quorvel::dispatch {

namespace {

QString folderPrefix(const QString& workFolder)
{
    return workFolder + QDir::separator();
}

} // namespace

PayslipFileNames::PayslipFileNames(const QString& workFolder, const QString& employeeNumber,
                                   const QString& period, const QDateTime& now)
{
    const QString prefix = folderPrefix(workFolder) + KeepAlphaNumeric(employeeNumber);
    // The time has one-second precision. Two builds for the same employee within the same second
    // therefore give the same work file name.
    m_workFile =
        prefix + QLatin1Char('_') + now.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".pdf");
    m_attachmentFile = prefix + QStringLiteral("_payadvice_") + period + QStringLiteral(".pdf");
}

QString PayslipFileNames::previewFile(const QString& workFolder, const QString& employeeNumber,
                                      const QString& period)
{
    return folderPrefix(workFolder) + KeepAlphaNumeric(employeeNumber) + QStringLiteral("py") + period +
           QStringLiteral(".pdf");
}

} // namespace quorvel::dispatch
