#pragma once

#include "passwords/PasswordReportContent.h"

namespace quorvel::passwords {

// The password report as an unprotected PDF file, as the preview saves it and the command line writes it.
class PasswordReportPdf {
public:
    // Replaces the file as a whole with one readable by its owner only (mode 0600). Throws QuorvelError
    // naming the file when it cannot be written.
    static void write(const QString& filePath, const PasswordReportContent& content);
};

} // namespace quorvel::passwords
