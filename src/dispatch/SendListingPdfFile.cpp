/*
 * Writes a send listing to the object's file path and records the content as written only after
 * that write succeeds; a throwing write leaves the previous record in place.
 */
#include "dispatch/SendListingPdfFile.h"

#include "dispatch/SendListingPdf.h"

namespace quorvel::dispatch {

void SendListingPdfFile::show(const SendListingContent& content)
{
    SendListingPdf::write(m_filePath, content);
    m_written = content;
}

} // namespace quorvel::dispatch
