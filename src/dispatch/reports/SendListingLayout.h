#pragma once

#include "dispatch/reports/SendListingContent.h"

#include <QFont>
#include <QPageLayout>

class QPagedPaintDevice;

namespace quorvel::dispatch {

// The pages of the send listing ("Payslip Checking Report"), painted the same way onto any paged device:
// the preview window's pages, a printer, a PDF file.
//
// Letter portrait with 6.35 mm margins, all text black Arial (Liberation Sans where Arial is not
// installed, which has the same metrics). Every page has the 24.077 mm header band - company, heading,
// "Page N of M", user, print time, column titles, rule - then one 3.704 mm detail band per employee, and
// the empty 4.498 mm footer band at the bottom. The rows are known before the first page is painted, so
// every page can name the page count.
class SendListingLayout {
public:
    static QPageLayout pageLayout();
    // How many employees fit between the header and the footer of one page.
    static int rowsPerPage();
    // At least one page: a listing without rows still prints its headings.
    static int pageCount(qsizetype rows);

    // The page-set description, as report tools write it.
    static QString pageDescription(int page, int pageCount);
    // The print time as the locale writes a short date and time.
    static QString printTimeText(const QDateTime& printTime, const QLocale& locale);
    // Arial at a size; bold for the company line.
    static QFont font(qreal pointSize, bool bold = false);

    // Sets the page layout on the device, then paints every page. Raises QuorvelError when the device
    // cannot be painted on.
    static void paint(QPagedPaintDevice& device, const SendListingContent& content);
};

} // namespace quorvel::dispatch
