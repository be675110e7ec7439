#include "dispatch/reports/SendListingLayout.h"

#include "common/QuorvelError.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace quorvel::dispatch {

namespace {

constexpr qreal marginMm = 6.35;
constexpr qreal headerHeightMm = 24.077;
constexpr qreal detailHeightMm = 3.704;
constexpr qreal footerHeightMm = 4.498;
constexpr qreal mmPerPoint = 25.4 / 72.0;

// Left edges of the four columns; the e-mail column's title sits a little right of its data.
constexpr qreal empNoLeftMm = 6.879;
constexpr qreal empNameLeftMm = 33.338;
constexpr qreal emailTitleLeftMm = 91.281;
constexpr qreal emailLeftMm = 91.017;
constexpr qreal emailWidthMm = 61.913;
constexpr qreal companyLeftMm = 157.427;

// Paints in millimetres from the top left corner inside the margins, where QPdfWriter and QPrinter put
// the painter's origin.
class BandPainter {
public:
    BandPainter(QPainter& painter, const QPaintDevice& device)
        : m_painter(painter), m_dotsPerMmX(device.logicalDpiX() / 25.4),
          m_dotsPerMmY(device.logicalDpiY() / 25.4)
    {
    }

    // A text whose top edge sits at the position. With a width the text is cut at the box's right edge, as
    // a fixed-size label cuts it, so a long value cannot run into the next item; without one it is as wide
    // as it needs.
    void text(qreal leftMm, qreal topMm, const QFont& font, const QString& text, qreal widthMm = 0)
    {
        m_painter.setFont(font);
        const QFontMetricsF metrics(font, m_painter.device());
        const QPointF topLeft(x(leftMm), y(topMm));
        if (widthMm > 0) {
            const QRectF box(topLeft, QSizeF(x(widthMm), metrics.height()));
            m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        } else {
            m_painter.drawText(topLeft + QPointF(0, metrics.ascent()), text);
        }
    }

    void rule(qreal leftMm, qreal topMm, qreal lengthMm, qreal thicknessPt)
    {
        QPen pen(Qt::black);
        pen.setWidthF(y(thicknessPt * mmPerPoint));
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(x(leftMm), y(topMm)), QPointF(x(leftMm + lengthMm), y(topMm)));
        m_painter.setPen(Qt::black);
    }

private:
    qreal x(qreal mm) const { return mm * m_dotsPerMmX; }
    qreal y(qreal mm) const { return mm * m_dotsPerMmY; }

    QPainter& m_painter;
    qreal m_dotsPerMmX;
    qreal m_dotsPerMmY;
};

void paintHeader(BandPainter& band, const SendListingContent& content, int page, int pages)
{
    const QFont small = SendListingLayout::font(10);
    band.text(6.879, 0, SendListingLayout::font(18, true), content.companyName, 187.325);
    band.text(6.879, 8.467, SendListingLayout::font(12), content.heading, 154.782);
    band.text(164.836, 8.731, small, SendListingLayout::pageDescription(page, pages));
    band.text(7.144, 14.023, small, QStringLiteral("Userid : ") + content.userId);
    band.text(153.459, 14.023, small, SendListingLayout::printTimeText(content.printTime, content.locale));
    band.text(empNoLeftMm, 18.785, small, QStringLiteral("Employee No"));
    band.text(empNameLeftMm, 18.785, small, QStringLiteral("Employee Name"));
    band.text(emailTitleLeftMm, 18.785, small, QStringLiteral("Email Address"));
    band.text(companyLeftMm, 18.785, small, QStringLiteral("Company "));
    band.rule(7.144, 23.548, 174.096, 0.75);
}

void paintDetail(BandPainter& band, const SendListingRow& row, qreal topMm)
{
    const QFont detail = SendListingLayout::font(8);
    band.text(empNoLeftMm, topMm, detail, row.empNo);
    band.text(empNameLeftMm, topMm, detail, row.empName);
    band.text(emailLeftMm, topMm, detail, row.email, emailWidthMm);
    band.text(companyLeftMm, topMm, detail, row.companyCode);
}

} // namespace

QPageLayout SendListingLayout::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

int SendListingLayout::rowsPerPage()
{
    const qreal roomMm =
        pageLayout().paintRect(QPageLayout::Millimeter).height() - headerHeightMm - footerHeightMm;
    return std::max(1, int(roomMm / detailHeightMm));
}

int SendListingLayout::pageCount(qsizetype rows)
{
    const int perPage = rowsPerPage();
    return std::max(1, int((rows + perPage - 1) / perPage));
}

QString SendListingLayout::pageDescription(int page, int pageCount)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
}

QString SendListingLayout::printTimeText(const QDateTime& printTime, const QLocale& locale)
{
    return locale.toString(printTime, QLocale::ShortFormat);
}

QFont SendListingLayout::font(qreal pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void SendListingLayout::paint(QPagedPaintDevice& device, const SendListingContent& content)
{
    // A printer may refuse margins below its own minimum; it then prints with its own, which only moves the
    // page content a little.
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) {
        throw QuorvelError(
            QStringLiteral("The send listing cannot be printed: the output device did not start."));
    }
    painter.setPen(Qt::black);
    BandPainter band(painter, device);
    const int perPage = rowsPerPage();
    const int pages = pageCount(content.rows.size());
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            throw QuorvelError(
                QStringLiteral("The send listing cannot be printed: page %1 could not be started.")
                    .arg(page + 1));
        }
        paintHeader(band, content, page + 1, pages);
        const qsizetype first = qsizetype(page) * perPage;
        const qsizetype end = std::min(first + perPage, content.rows.size());
        for (qsizetype i = first; i < end; ++i) {
            paintDetail(band, content.rows.at(i), headerHeightMm + qreal(i - first) * detailHeightMm);
        }
    }
    if (!painter.end()) {
        throw QuorvelError(
            QStringLiteral("The send listing cannot be printed: the output could not be finished."));
    }
}

} // namespace quorvel::dispatch
