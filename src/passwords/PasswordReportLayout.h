#pragma once

#include "passwords/PasswordReportContent.h"

#include <QPageLayout>

class QPagedPaintDevice;

namespace quorvel::passwords {

// The pages of the password report, painted the same way onto any paged device: a PDF file, the
// preview window's pages, a printer. Letter portrait with 6.35 mm margins; a 27 mm header band on every
// page (company, date, title, "Query :" line, column headings, rule) and 5 mm per employee below it.
class PasswordReportLayout {
public:
    static QPageLayout pageLayout();
    // How many employees fit below the header of one page.
    static int rowsPerPage();
    // At least one page: an empty report still shows its header.
    static int pageCount(qsizetype rows);

    // Sets the page layout on the device, then paints every page. Throws QuorvelError when the device
    // cannot be painted on.
    static void paint(QPagedPaintDevice& device, const PasswordReportContent& content);
};

} // namespace quorvel::passwords
