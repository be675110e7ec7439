/*
 * Renders a send listing to PDF in memory and saves it to a file. render() paints the content
 * through SendListingLayout onto a QPdfWriter that writes into a byte buffer. write() renders the
 * whole document first, then saves it, and raises QuorvelError naming the path when opening,
 * writing or committing fails.
 */
#include "dispatch/SendListingPdf.h"

#include "app/QuorvelError.h"
#include "dispatch/SendListingLayout.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace quorvel::dispatch {

QByteArray SendListingPdf::render(const SendListingContent& content)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(documentTitle());
        writer.setCreator(QStringLiteral("Quorvel"));
        SendListingLayout::paint(writer, content);
    }
    return pdf;
}

void SendListingPdf::write(const QString& filePath, const SendListingContent& content)
{
    const QByteArray pdf = render(content);
    // Written aside and renamed at the end, so a failure never leaves half a listing behind.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        throw QuorvelError(QStringLiteral("Cannot write the send listing to %1: %2")
                               .arg(QDir::toNativeSeparators(filePath), file.errorString()));
    }
}

} // namespace quorvel::dispatch
