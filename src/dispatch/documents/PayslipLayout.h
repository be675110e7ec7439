#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace quorvel::dispatch {

// The one drawing of a payslip, shared by the PDF attachment, the screen preview and the printer, so that
// what the operator previews is what the employee receives.
//
// Letter paper, portrait, 6.35 mm margins. Each page starts with the header band (the company logo at its
// own size, 0.794 mm below the band's top; 4.498 mm high without one), followed by the payslip text in
// black "Courier New" 10 pt across the whole 203.2 mm between the margins. Long lines wrap at blanks only,
// never inside a word; empty lines stay; text longer than a page flows onto further pages, each with the
// header again.
//
// All sizes are worked out in the units of the device painted on, so the same routine fits a 720 dpi PDF,
// a printer and a screen image.
class PayslipLayout {
public:
    // The text laid out for one device resolution. Lengths are in device units, relative to the top left
    // corner of the area inside the margins.
    struct Pagination {
        qreal lineHeight = 0;
        qreal ascent = 0;
        qreal headerHeight = 0;
        QRectF logoBox;
        QList<QStringList> pages; // at least one, possibly without lines
    };

    static QString fontFamily() { return QStringLiteral("Courier New"); }
    static constexpr qreal fontPointSize = 10;
    // Paper, orientation and margins of every payslip page.
    static QPageLayout pageLayout();

    explicit PayslipLayout(QImage logo = {});

    const QFont& font() const { return m_font; }
    const QImage& logo() const { return m_logo; }

    Pagination paginate(const QString& text, const QPaintDevice& device) const;
    // Paints one page with the painter's origin at the top left corner inside the margins (where QPdfWriter
    // and QPrinter put it). A screen preview translates its painter there first.
    void paintPage(QPainter& painter, const Pagination& pagination, qsizetype pageIndex) const;
    // Sets the page layout on the device and paints every page. Raises QuorvelError when the device
    // cannot be painted on.
    void print(QPagedPaintDevice& device, const QString& text) const;

private:
    QFont m_font;
    QImage m_logo;
};

} // namespace quorvel::dispatch
