#include "passwords/PasswordReportPdf.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "common/ReportPainter.h"
#include "passwords/PasswordReportLayout.h"

#include <QDir>

namespace quorvel::passwords {

void PasswordReportPdf::write(const QString& filePath, const PasswordReportContent& content)
{
    const QByteArray pdf =
        BandedReport::renderPdf(QStringLiteral("Report2"), [&content](QPagedPaintDevice& device) {
            PasswordReportLayout::paint(device, content);
        });
    // The report lists every password in the clear: owner-only from the moment it exists, and written
    // aside and renamed at the end, so a failure never leaves half a report behind.
    try {
        OwnerOnlyFile::write(filePath, pdf);
    } catch (const OwnerOnlyFile::Error& e) {
        throw QuorvelError(QStringLiteral("Cannot write the password report to %1: %2")
                               .arg(QDir::toNativeSeparators(filePath), e.reason()));
    }
}

} // namespace quorvel::passwords
