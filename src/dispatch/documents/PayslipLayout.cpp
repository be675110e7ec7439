#include "dispatch/documents/PayslipLayout.h"

#include "common/QuorvelError.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorvel::dispatch {

namespace {

constexpr qreal paperWidthMm = 215.9;
constexpr qreal paperHeightMm = 279.4;
constexpr qreal marginMm = 6.35;
constexpr qreal textWidthMm = paperWidthMm - 2 * marginMm; // 203.2
constexpr qreal textHeightMm = paperHeightMm - 2 * marginMm;
constexpr qreal headerHeightMm = 4.498;
constexpr qreal logoTopMm = 0.794;
constexpr qreal logoWidthMm = 10.583; // the empty box when there is no logo
constexpr qreal logoHeightMm = 3.704;
// The logo takes its own size as the designer measured pictures: in screen pixels.
constexpr qreal logoPixelsPerInch = 96;
constexpr qreal mmPerInch = 25.4;

qreal toDevice(qreal mm, int dpi)
{
    return mm / mmPerInch * dpi;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The payroll system stores CR LF; a lone CR or LF counts as a line end too. A line end closing the text
// opens no further line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size || lines.isEmpty()) {
        lines.append(text.mid(start));
    }
    return lines;
}

qsizetype lastContentEnd(const QString& text, qsizetype end)
{
    while (end > 0 && isBlank(text.at(end - 1))) {
        --end;
    }
    return end;
}

// The drawn width of a line. Measuring a line shapes it, which is most of a payslip's layout time; in a
// fixed-pitch font a line of printable ASCII is as wide as its length times one advance, so such lines are
// counted instead. That holds only when the font measures so (no kerning, one advance for all of them),
// which is checked once per layout on a line of every such character.
class LineWidth {
public:
    explicit LineWidth(const QFont& font, const QFontMetricsF& metrics) : m_metrics(metrics)
    {
        QString probe;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            probe += QChar(c);
        m_advance = metrics.horizontalAdvance(QLatin1Char('M'));
        m_counted = font.fixedPitch() && QFontInfo(font).fixedPitch() &&
                    metrics.horizontalAdvance(probe) == probe.size() * m_advance &&
                    metrics.horizontalAdvance(probe + probe) == 2 * probe.size() * m_advance;
    }

    qreal operator()(QStringView text) const
    {
        if (m_counted && isPrintableAscii(text))
            return text.size() * m_advance;
        return m_metrics.horizontalAdvance(text.toString());
    }

private:
    static bool isPrintableAscii(QStringView text)
    {
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
                return false;
        return true;
    }

    const QFontMetricsF& m_metrics;
    qreal m_advance = 0;
    bool m_counted = false;
};

// The longest prefix length whose drawing fits the width (advances grow with the length).
qsizetype fittingLength(const QString& text, const LineWidth& metrics, qreal width)
{
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics(QStringView(text).left(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Breaks at blanks only. A word wider than the whole line keeps its own line and runs over the edge, as a
// word is never split; the blanks at a break belong to neither line.
void appendWrapped(const QString& line, const LineWidth& metrics, qreal width, QStringList& out)
{
    QString rest = line;
    while (metrics(rest) > width) {
        const qsizetype fit = fittingLength(rest, metrics, width);
        qsizetype cut = -1;
        if (fit < rest.size() && isBlank(rest.at(fit)) && lastContentEnd(rest, fit) > 0) {
            cut = fit;
        } else {
            for (qsizetype i = fit - 1; i > 0; --i) {
                if (isBlank(rest.at(i)) && lastContentEnd(rest, i) > 0) {
                    cut = i;
                    break;
                }
            }
        }
        if (cut < 0) {
            // No blank after the first word fits: the word overflows up to the next blank.
            qsizetype wordStart = 0;
            while (wordStart < rest.size() && isBlank(rest.at(wordStart))) {
                ++wordStart;
            }
            cut = wordStart;
            while (cut < rest.size() && !isBlank(rest.at(cut))) {
                ++cut;
            }
        }
        out.append(rest.left(lastContentEnd(rest, cut)));
        qsizetype next = cut;
        while (next < rest.size() && isBlank(rest.at(next))) {
            ++next;
        }
        if (next >= rest.size()) {
            return;
        }
        rest = rest.mid(next);
    }
    out.append(rest);
}

} // namespace

QPageLayout PayslipLayout::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

PayslipLayout::PayslipLayout(QImage logo) : m_font(fontFamily()), m_logo(std::move(logo))
{
    m_font.setPointSizeF(fontPointSize);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    // Glyph advances must not be rounded to device pixels, or fewer columns would fit than on paper.
    m_font.setHintingPreference(QFont::PreferNoHinting);
}

PayslipLayout::Pagination PayslipLayout::paginate(const QString& text, const QPaintDevice& device) const
{
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    const QFontMetricsF metrics(m_font, &device);

    Pagination result;
    result.lineHeight = metrics.lineSpacing();
    result.ascent = metrics.ascent();

    QSizeF logoSize(toDevice(logoWidthMm, dpiX), toDevice(logoHeightMm, dpiY));
    if (!m_logo.isNull()) {
        // Sized to the picture; a picture larger than the page is squeezed so the text still has room.
        logoSize =
            QSizeF(std::min(m_logo.width() / logoPixelsPerInch * dpiX, toDevice(textWidthMm, dpiX)),
                   std::min(m_logo.height() / logoPixelsPerInch * dpiY, toDevice(textHeightMm / 2, dpiY)));
    }
    result.logoBox = QRectF(QPointF(0, toDevice(logoTopMm, dpiY)), logoSize);
    result.headerHeight = std::max(toDevice(headerHeightMm, dpiY), result.logoBox.bottom());

    const qreal width = toDevice(textWidthMm, dpiX);
    const LineWidth lineWidth(m_font, metrics);
    QStringList lines;
    for (const QString& line : splitLines(text)) {
        appendWrapped(line, lineWidth, width, lines);
    }

    const qreal room = toDevice(textHeightMm, dpiY) - result.headerHeight;
    const auto perPage = std::max<qsizetype>(1, static_cast<qsizetype>(std::floor(room / result.lineHeight)));
    for (qsizetype first = 0; first < lines.size(); first += perPage) {
        result.pages.append(lines.mid(first, perPage));
    }
    if (result.pages.isEmpty()) {
        result.pages.append(QStringList());
    }
    return result;
}

void PayslipLayout::paintPage(QPainter& painter, const Pagination& pagination, qsizetype pageIndex) const
{
    if (!m_logo.isNull()) {
        painter.drawImage(pagination.logoBox, m_logo);
    }
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    qreal baseline = pagination.headerHeight + pagination.ascent;
    for (const QString& line : pagination.pages.at(pageIndex)) {
        if (!line.isEmpty()) {
            painter.drawText(QPointF(0, baseline), line);
        }
        baseline += pagination.lineHeight;
    }
}

void PayslipLayout::print(QPagedPaintDevice& device, const QString& text) const
{
    device.setPageLayout(pageLayout());
    const Pagination pagination = paginate(text, device);
    QPainter painter;
    if (!painter.begin(&device)) {
        throw QuorvelError(QStringLiteral("The payslip cannot be printed: the output device did not start."));
    }
    for (qsizetype page = 0; page < pagination.pages.size(); ++page) {
        if (page > 0 && !device.newPage()) {
            throw QuorvelError(
                QStringLiteral("The payslip cannot be printed: page %1 could not be started.").arg(page + 1));
        }
        paintPage(painter, pagination, page);
    }
    if (!painter.end()) {
        throw QuorvelError(
            QStringLiteral("The payslip cannot be printed: the output could not be finished."));
    }
}

} // namespace quorvel::dispatch
