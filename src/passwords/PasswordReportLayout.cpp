/*
 * Paints the password report through BandedReport. The header band is drawn on each page from the
 * content's company, date and query description, and each row gets one detail band holding three
 * columns at fixed millimetre offsets. pageLayout, rowsPerPage and pageCount each build a fresh
 * bands(), so they use the same geometry that paint uses. The column left edges are shared by the
 * headings and the detail lines, so each value sits under its heading.
 */
#include "passwords/PasswordReportLayout.h"

#include "common/ReportPainter.h"

namespace quorvel::passwords {

namespace {

// Letter with 6.35 mm margins: a 27 mm header band, then 5 mm per employee.
BandedReport bands()
{
    return BandedReport(BandedReport::letterPortrait(6.35), 27.0, 5.0);
}

// Positions in millimetres from the top left corner of the band, inside the margins.
constexpr qreal detailTopMm = 0.3;
// Each column's left edge serves both its heading in paintHeader and its detail text in paint.
constexpr qreal empNoLeftMm = 6.9;
constexpr qreal empNameLeftMm = 46.8;
constexpr qreal passwordLeftMm = 132.6;

void paintHeader(ReportPainter& page, const PasswordReportContent& content)
{
    const QFont heading = BandedReport::font(10);
    const QFont small = BandedReport::font(8);
    // Company name in 18-point bold, on the same line as the date at the right.
    page.text(6.9, 1.3, BandedReport::font(18, true), content.companyName);
    page.text(172.0, 1.3, small, QStringLiteral("Date"));
    // Capital MM is the month in Qt's date format; lower-case mm would be minutes.
    page.text(181.2, 1.3, small, content.date.toString(QStringLiteral("dd/MM/yyyy")));
    page.text(6.9, 9.3, BandedReport::font(12), QStringLiteral("Quorvel Password Report"));
    page.text(6.9, 14.6, heading, QStringLiteral("Query :"));
    page.text(21.7, 14.6, heading, content.queryDescription);
    page.text(empNoLeftMm, 21.7, heading, QStringLiteral("Employee No"));
    page.text(empNameLeftMm, 21.7, heading, QStringLiteral("Employee Name"));
    page.text(passwordLeftMm, 21.7, heading, QStringLiteral("Password"));
    // Square ends: the rule reaches half its thickness past both ends of its span, as the report always drew
    // it.
    page.rule(5.6, 26.5, 190.8, 0.75, Qt::SquareCap);
}

} // namespace

QPageLayout PasswordReportLayout::pageLayout()
{
    return bands().pageLayout();
}

int PasswordReportLayout::rowsPerPage()
{
    return bands().rowsPerPage();
}

int PasswordReportLayout::pageCount(qsizetype rows)
{
    return bands().pageCount(rows);
}

void PasswordReportLayout::paint(QPagedPaintDevice& device, const PasswordReportContent& content)
{
    const QFont detail = BandedReport::font(10);
    // The two int arguments are ignored: every page gets the same header.
    const auto header = [&content](ReportPainter& page, int, int) { paintHeader(page, content); };
    const auto row = [&content, &detail](ReportPainter& page, qsizetype i, qreal bandTopMm) {
        const PasswordReportRow& employee = content.rows[i];
        // The detail text is set 0.3 mm below the band's top; for a band starting at 27 mm the
        // text goes at 27.3 mm.
        const qreal top = bandTopMm + detailTopMm;
        page.text(empNoLeftMm, top, detail, employee.empNo);
        page.text(empNameLeftMm, top, detail, employee.empName);
        page.text(passwordLeftMm, top, detail, employee.password);
    };
    // The three messages cover starting the device, starting a page (the %1 placeholder) and
    // finishing the device.
    bands().paint(device, content.rows.size(), header, row,
                  {QStringLiteral("Cannot start painting the password report on the output device"),
                   QStringLiteral("Cannot start page %1 of the password report"),
                   QStringLiteral("Cannot finish painting the password report on the output device")});
}

} // namespace quorvel::passwords
