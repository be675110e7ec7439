#include "passwords/PasswordReportPdf.h"

#include "app/QuorvelError.h"
#include "passwords/PasswordReportLayout.h"

#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace quorvel::passwords {

void PasswordReportPdf::write(const QString& filePath, const PasswordReportContent& content)
{
    // Written aside and renamed at the end, so a failure never leaves half a report behind.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw QuorvelError(QStringLiteral("Cannot write the password report to %1: %2")
                               .arg(QDir::toNativeSeparators(filePath), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Report2"));
        writer.setCreator(QStringLiteral("Quorvel"));
        PasswordReportLayout::paint(writer, content);
    }
    if (!file.commit())
        throw QuorvelError(QStringLiteral("Cannot write the password report to %1: %2")
                               .arg(QDir::toNativeSeparators(filePath), file.errorString()));
}

} // namespace quorvel::passwords
