/*
 * Paints the send listing onto any paged device through BandedReport. bands() fixes the page
 * geometry. paint() supplies a header callback and a per-row callback, and BandedReport calls them
 * with page numbers and millimetre offsets. The helpers each build the same bands(), so the page
 * layout, rows per page and page count they report agree with what paint() draws. Shared column
 * edges keep titles and detail text aligned.
 */
#include "dispatch/reports/SendListingLayout.h"

#include "common/ReportPainter.h"

namespace quorvel::dispatch {

namespace {

// Letter with 6.35 mm margins: the 24.077 mm header band, 3.704 mm per employee, the empty 4.498 mm footer
// band.
BandedReport bands()
{
    // Arguments are the page with its margin, then the header, row and footer heights, all in
    // millimetres.
    return BandedReport(BandedReport::letterPortrait(6.35), 24.077, 3.704, 4.498);
}

// Left edges of the four columns; the e-mail column's title sits a little right of its data.
constexpr qreal empNoLeftMm = 6.879;
constexpr qreal empNameLeftMm = 33.338;
constexpr qreal emailTitleLeftMm = 91.281;
constexpr qreal emailLeftMm = 91.017;
constexpr qreal emailWidthMm = 61.913;
constexpr qreal companyLeftMm = 157.427;

// Every position and width is in millimetres from the band's top-left corner.
void paintHeader(ReportPainter& band, const SendListingContent& content, int page, int pages)
{
    const QFont small = SendListingLayout::font(10);
    band.text(6.879, 0, SendListingLayout::font(18, true), content.companyName, 187.325);
    // The heading's width ends at 6.879 + 154.782 = 161.661 mm, left of the page description at
    // 164.836 mm, so the two never overlap.
    band.text(6.879, 8.467, SendListingLayout::font(12), content.heading, 154.782);
    band.text(164.836, 8.731, small, SendListingLayout::pageDescription(page, pages));
    band.text(7.144, 14.023, small, QStringLiteral("Userid : ") + content.userId);
    band.text(153.459, 14.023, small, SendListingLayout::printTimeText(content.printTime, content.locale));
    band.text(empNoLeftMm, 18.785, small, QStringLiteral("Employee No"));
    band.text(empNameLeftMm, 18.785, small, QStringLiteral("Employee Name"));
    band.text(emailTitleLeftMm, 18.785, small, QStringLiteral("Email Address"));
    band.text(companyLeftMm, 18.785, small, QStringLiteral("Company "));
    // The rule's top at 23.548 mm lies inside the 24.077 mm header band, just above where the
    // first detail row starts.
    band.rule(7.144, 23.548, 174.096, 0.75);
}

void paintDetail(ReportPainter& band, const SendListingRow& row, qreal topMm)
{
    // Detail text is 8 pt against the header's 10 pt. Only the e-mail column is given a width; the
    // others are placed by their left edge alone.
    const QFont detail = SendListingLayout::font(8);
    band.text(empNoLeftMm, topMm, detail, row.empNo);
    band.text(empNameLeftMm, topMm, detail, row.empName);
    band.text(emailLeftMm, topMm, detail, row.email, emailWidthMm);
    band.text(companyLeftMm, topMm, detail, row.companyCode);
}

} // namespace

QPageLayout SendListingLayout::pageLayout()
{
    return bands().pageLayout();
}

int SendListingLayout::rowsPerPage()
{
    return bands().rowsPerPage();
}

int SendListingLayout::pageCount(qsizetype rows)
{
    return bands().pageCount(rows);
}

QString SendListingLayout::pageDescription(int page, int pageCount)
{
    return BandedReport::pageDescription(page, pageCount);
}

QString SendListingLayout::printTimeText(const QDateTime& printTime, const QLocale& locale)
{
    // The locale's short form, for example day, month and year with hours and minutes, as that
    // locale orders them.
    return locale.toString(printTime, QLocale::ShortFormat);
}

QFont SendListingLayout::font(qreal pointSize, bool bold)
{
    return BandedReport::font(pointSize, bold);
}

void SendListingLayout::paint(QPagedPaintDevice& device, const SendListingContent& content)
{
    // Both callbacks hold content by reference, which holds because bands().paint() returns before
    // this function does.
    const auto header = [&content](ReportPainter& band, int page, int pages) {
        paintHeader(band, content, page, pages);
    };
    // The row index BandedReport passes is used directly as the position in content.rows.
    const auto row = [&content](ReportPainter& band, qsizetype i, qreal topMm) {
        paintDetail(band, content.rows.at(i), topMm);
    };
    // The three texts cover a device that does not start, a page that cannot be started (its
    // number fills %1), and output that cannot be finished.
    bands().paint(device, content.rows.size(), header, row,
                  {QStringLiteral("The send listing cannot be printed: the output device did not start."),
                   QStringLiteral("The send listing cannot be printed: page %1 could not be started."),
                   QStringLiteral("The send listing cannot be printed: the output could not be finished.")});
}

} // namespace quorvel::dispatch
