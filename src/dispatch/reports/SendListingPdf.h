#pragma once

#include "dispatch/reports/SendListingContent.h"

#include <QByteArray>

namespace quorvel::dispatch {

// The send listing as an unprotected PDF, as the preview window saves it and the command line writes it.
class SendListingPdf {
public:
    static QString documentTitle() { return QStringLiteral("Payslip Checking Report"); }

    static QByteArray render(const SendListingContent& content);
    // Replaces the file as a whole. Raises QuorvelError naming the file when it cannot be written.
    static void write(const QString& filePath, const SendListingContent& content);
};

} // namespace quorvel::dispatch
