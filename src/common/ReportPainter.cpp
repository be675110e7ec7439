/*
 * Draws page-based reports with Qt in millimetres. ReportPainter turns millimetre and point sizes
 * into the device's dots. BandedReport splits rows into pages of a header band, as many detail
 * rows as fit and a footer allowance, calling the caller's header and row painters for each page.
 * renderPdf hands a PDF writer over an in-memory buffer to a paint function and returns the bytes.
 */
#include "common/ReportPainter.h"

#include "common/QuorvelError.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>

namespace quorvel {

namespace {

constexpr qreal mmPerInch = 25.4;
constexpr qreal mmPerPoint = mmPerInch / 72.0;

} // namespace

// Dots per millimetre come from the logical DPI: at 1200 dpi, 1200 / 25.4 gives about 47.2.
ReportPainter::ReportPainter(QPainter& painter, const QPaintDevice& device)
    : m_painter(painter), m_dotsPerMmX(device.logicalDpiX() / mmPerInch),
      m_dotsPerMmY(device.logicalDpiY() / mmPerInch)
{
}

void ReportPainter::text(qreal leftMm, qreal topMm, const QFont& font, const QString& text, qreal widthMm)
{
    m_painter.setFont(font);
    const QFontMetricsF metrics(font, m_painter.device());
    const QPointF topLeft(x(leftMm), y(topMm));
    // With a width the text goes in a one-line box from the top-left; without one it is drawn on
    // its baseline, one ascent below the top, so both forms put the text's top at topMm.
    if (widthMm > 0) {
        const QRectF box(topLeft, QSizeF(x(widthMm), metrics.height()));
        m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        m_painter.drawText(topLeft + QPointF(0, metrics.ascent()), text);
    }
}

void ReportPainter::rule(qreal leftMm, qreal topMm, qreal lengthMm, qreal thicknessPt, Qt::PenCapStyle ends)
{
    QPen pen(Qt::black);
    // Points become millimetres, then dots on the vertical scale, since the line is horizontal:
    // 0.5 pt is about 0.176 mm. The plain pen is set back afterwards so later drawing does not
    // take this width.
    pen.setWidthF(y(thicknessPt * mmPerPoint));
    pen.setCapStyle(ends);
    m_painter.setPen(pen);
    m_painter.drawLine(QPointF(x(leftMm), y(topMm)), QPointF(x(leftMm + lengthMm), y(topMm)));
    m_painter.setPen(Qt::black);
}

BandedReport::BandedReport(QPageLayout pageLayout, qreal headerHeightMm, qreal detailHeightMm,
                           qreal footerHeightMm)
    : m_pageLayout(std::move(pageLayout)), m_headerHeightMm(headerHeightMm), m_detailHeightMm(detailHeightMm),
      m_footerHeightMm(footerHeightMm)
{
}

QPageLayout BandedReport::letterPortrait(qreal marginMm)
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

QFont BandedReport::font(qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QString BandedReport::pageDescription(int page, int pageCount)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
}

int BandedReport::rowsPerPage() const
{
    const qreal roomMm =
        m_pageLayout.paintRect(QPageLayout::Millimeter).height() - m_headerHeightMm - m_footerHeightMm;
    // Whole rows only, and at least one even when header and footer leave no room: 254 mm of paint
    // height less a 20 mm header and a 10 mm footer, with 6 mm rows, gives 224 / 6, so 37 rows.
    return std::max(1, int(roomMm / m_detailHeightMm));
}

int BandedReport::pageCount(qsizetype rows) const
{
    const int perPage = rowsPerPage();
    // Rounds up, and an empty report still gets one page: 75 rows at 37 per page give 3 pages.
    return std::max(1, int((rows + perPage - 1) / perPage));
}

void BandedReport::paint(QPagedPaintDevice& device, qsizetype rows, const HeaderPainter& paintHeader,
                         const RowPainter& paintRow, const FailureTexts& failures) const
{
    // A printer may refuse margins below its own minimum; it then prints with its own, which only moves the
    // page content a little.
    device.setPageLayout(m_pageLayout);
    QPainter painter;
    if (!painter.begin(&device)) {
        throw QuorvelError(failures.deviceNotStarted);
    }
    painter.setPen(Qt::black);
    ReportPainter report(painter, device);
    const int perPage = rowsPerPage();
    const int pages = pageCount(rows);
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so newPage is called only between pages.
        if (page > 0 && !device.newPage()) {
            throw QuorvelError(failures.pageNotStarted.arg(page + 1));
        }
        paintHeader(report, page + 1, pages);
        const qsizetype first = qsizetype(page) * perPage;
        const qsizetype end = std::min(first + perPage, rows);
        for (qsizetype row = first; row < end; ++row) {
            // The row's top is the header height plus its place on the page times the detail
            // height: the third row with a 20 mm header and 6 mm rows starts at 32 mm.
            paintRow(report, row, m_headerHeightMm + qreal(row - first) * m_detailHeightMm);
        }
    }
    if (!painter.end()) {
        throw QuorvelError(failures.notFinished);
    }
}

QByteArray BandedReport::renderPdf(const QString& title, const std::function<void(QPagedPaintDevice&)>& paint)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quorvel"));
        paint(writer);
    }
    return pdf;
}

} // namespace quorvel
