#include "passwords/PasswordReportLayout.h"

#include "common/QuorvelError.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace quorvel::passwords {

namespace {

// Positions in millimetres from the top left corner of the band, inside the margins.
constexpr double marginMm = 6.35;
constexpr double headerHeightMm = 27.0;
constexpr double detailHeightMm = 5.0;
constexpr double detailTopMm = 0.3;
constexpr double empNoLeftMm = 6.9;
constexpr double empNameLeftMm = 46.8;
constexpr double passwordLeftMm = 132.6;

// The report is designed in Arial; where Arial is not installed, its metric twin stands in.
QFont reportFont(double pointSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

class PagePainter {
public:
    PagePainter(QPainter& painter, double dotsPerMm) : m_painter(painter), m_dotsPerMm(dotsPerMm) {}

    // Text whose top edge sits at the given position, as wide as it needs.
    void text(double leftMm, double topMm, const QFont& font, const QString& text)
    {
        m_painter.setFont(font);
        const QFontMetricsF metrics(m_painter.font(), m_painter.device());
        m_painter.drawText(QPointF(dots(leftMm), dots(topMm) + metrics.ascent()), text);
    }

    void horizontalLine(double leftMm, double topMm, double lengthMm)
    {
        QPen pen(Qt::black);
        pen.setWidthF(dots(0.75 * 25.4 / 72.0)); // 0.75 pt
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(dots(leftMm), dots(topMm)), QPointF(dots(leftMm + lengthMm), dots(topMm)));
        m_painter.setPen(Qt::black);
    }

private:
    double dots(double mm) const { return mm * m_dotsPerMm; }

    QPainter& m_painter;
    double m_dotsPerMm;
};

void paintHeader(PagePainter& page, const PasswordReportContent& content)
{
    const QFont heading = reportFont(10);
    page.text(6.9, 1.3, reportFont(18, true), content.companyName);
    page.text(172.0, 1.3, reportFont(8), QStringLiteral("Date"));
    page.text(181.2, 1.3, reportFont(8), content.date.toString(QStringLiteral("dd/MM/yyyy")));
    page.text(6.9, 9.3, reportFont(12), QStringLiteral("Quorvel Password Report"));
    page.text(6.9, 14.6, heading, QStringLiteral("Query :"));
    page.text(21.7, 14.6, heading, content.queryDescription);
    page.text(empNoLeftMm, 21.7, heading, QStringLiteral("Employee No"));
    page.text(empNameLeftMm, 21.7, heading, QStringLiteral("Employee Name"));
    page.text(passwordLeftMm, 21.7, heading, QStringLiteral("Password"));
    page.horizontalLine(5.6, 26.5, 190.8);
}

} // namespace

QPageLayout PasswordReportLayout::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

int PasswordReportLayout::rowsPerPage()
{
    const double bodyMm = pageLayout().paintRect(QPageLayout::Millimeter).height() - headerHeightMm;
    return std::max(1, int(bodyMm / detailHeightMm));
}

int PasswordReportLayout::pageCount(qsizetype rows)
{
    const int perPage = rowsPerPage();
    return std::max(1, int((rows + perPage - 1) / perPage));
}

void PasswordReportLayout::paint(QPagedPaintDevice& device, const PasswordReportContent& content)
{
    // A printer may refuse margins below its own minimum; it then prints with its own, which only moves
    // the page content a little.
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw QuorvelError(QStringLiteral("Cannot start painting the password report on the output device"));
    painter.setPen(Qt::black);
    PagePainter page(painter, device.logicalDpiY() / 25.4);
    const QFont detail = reportFont(10);
    const int perPage = rowsPerPage();
    const int pages = pageCount(content.rows.size());
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !device.newPage())
            throw QuorvelError(QStringLiteral("Cannot start page %1 of the password report").arg(p + 1));
        paintHeader(page, content);
        const qsizetype first = qsizetype(p) * perPage;
        const qsizetype end = std::min(first + perPage, content.rows.size());
        for (qsizetype i = first; i < end; ++i) {
            const PasswordReportRow& row = content.rows[i];
            const double top = headerHeightMm + double(i - first) * detailHeightMm + detailTopMm;
            page.text(empNoLeftMm, top, detail, row.empNo);
            page.text(empNameLeftMm, top, detail, row.empName);
            page.text(passwordLeftMm, top, detail, row.password);
        }
    }
    painter.end();
}

} // namespace quorvel::passwords
