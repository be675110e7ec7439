#pragma once

#include "dispatch/reports/SendListingViewer.h"

namespace quorvel::dispatch {

// Sends the listing at the end of a run to a PDF file instead of the screen, as the command line does;
// keeps what it wrote so the caller can also print the rows as text.
class SendListingPdfFile : public SendListingViewer {
public:
    explicit SendListingPdfFile(QString filePath) : m_filePath(std::move(filePath)) {}

    // Raises QuorvelError naming the file when it cannot be written.
    void show(const SendListingContent& content) override;

    const QString& filePath() const { return m_filePath; }
    // The listing last written; empty before the first.
    const SendListingContent& written() const { return m_written; }

private:
    QString m_filePath;
    SendListingContent m_written;
};

} // namespace quorvel::dispatch
