#include "dispatch/reports/SendListingPdf.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "common/ReportPainter.h"
#include "dispatch/reports/SendListingLayout.h"

#include <QDir>

namespace quorvel::dispatch {

QByteArray SendListingPdf::render(const SendListingContent& content)
{
    return BandedReport::renderPdf(documentTitle(), [&content](QPagedPaintDevice& device) {
        SendListingLayout::paint(device, content);
    });
}

void SendListingPdf::write(const QString& filePath, const SendListingContent& content)
{
    const QByteArray pdf = render(content);
    // The listing names the employees paid: owner-only, written aside and renamed at the end, so a
    // failure never leaves half a listing behind.
    try {
        OwnerOnlyFile::write(filePath, pdf);
    } catch (const OwnerOnlyFile::Error& e) {
        throw QuorvelError(QStringLiteral("Cannot write the send listing to %1: %2")
                               .arg(QDir::toNativeSeparators(filePath), e.reason()));
    }
}

} // namespace quorvel::dispatch
