/*
 * Writes each listing to its one file path and keeps it.
 */
#include "dispatch/reports/SendListingPdfFile.h"

#include "dispatch/reports/SendListingPdf.h"

namespace quorvel::dispatch {

void SendListingPdfFile::show(const SendListingContent& content)
{
    SendListingPdf::write(m_filePath, content);
    // Set only after a successful write; a failure keeps the previous listing.
    m_written = content;
}

} // namespace quorvel::dispatch
