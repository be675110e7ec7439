#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

namespace quorvel {

// Paints in millimetres from the top left corner inside the margins, where QPdfWriter and QPrinter put
// the painter's origin, so one layout comes out the same on a PDF file, a printer and the preview window.
class ReportPainter {
public:
    ReportPainter(QPainter& painter, const QPaintDevice& device);

    // A text whose top edge sits at the position. With a width the text is cut at the box's right edge, as
    // a fixed-size label cuts it, so a long value cannot run into the next item; without one it is as wide
    // as it needs.
    void text(qreal leftMm, qreal topMm, const QFont& font, const QString& text, qreal widthMm = 0);
    // A horizontal black line; `ends` decides whether it stops at the span or reaches half its thickness
    // beyond it.
    void rule(qreal leftMm, qreal topMm, qreal lengthMm, qreal thicknessPt,
              Qt::PenCapStyle ends = Qt::FlatCap);

    // The device coordinate of a position in millimetres, at the device's own resolution.
    qreal x(qreal mm) const { return mm * m_dotsPerMmX; }
    qreal y(qreal mm) const { return mm * m_dotsPerMmY; }

private:
    QPainter& m_painter;
    qreal m_dotsPerMmX;
    qreal m_dotsPerMmY;
};

// A report laid out in bands, as report designers draw them: a header band at the top of every page, one
// detail band per row below it, and a footer band kept clear at the bottom. The rows are known before the
// first page is painted, so every page can name the page count.
class BandedReport {
public:
    // What the operator reads when the device fails; pageNotStarted takes the page number as %1.
    struct FailureTexts {
        QString deviceNotStarted;
        QString pageNotStarted;
        QString notFinished;
    };
    using HeaderPainter = std::function<void(ReportPainter& painter, int page, int pageCount)>;
    using RowPainter = std::function<void(ReportPainter& painter, qsizetype row, qreal bandTopMm)>;

    BandedReport(QPageLayout pageLayout, qreal headerHeightMm, qreal detailHeightMm,
                 qreal footerHeightMm = 0);

    // Letter portrait with the same margin on every side, the paper every report here is designed on.
    static QPageLayout letterPortrait(qreal marginMm);
    // Arial, or its metric twin Liberation Sans where Arial is not installed.
    static QFont font(qreal pointSize, bool bold = false);
    // The page-set description, as report tools write it.
    static QString pageDescription(int page, int pageCount);

    const QPageLayout& pageLayout() const { return m_pageLayout; }
    // How many detail bands fit between the header and the footer of one page; at least one.
    int rowsPerPage() const;
    // At least one page: a report without rows still prints its header.
    int pageCount(qsizetype rows) const;

    // Sets the page layout on the device, then paints every page: its header, then its rows' detail bands.
    // Raises QuorvelError with the matching failure text when the device cannot be painted on.
    void paint(QPagedPaintDevice& device, qsizetype rows, const HeaderPainter& paintHeader,
               const RowPainter& paintRow, const FailureTexts& failures) const;

    // Paints into a PDF document carrying the title; the writer stands in for any device passed to paint.
    static QByteArray renderPdf(const QString& title, const std::function<void(QPagedPaintDevice&)>& paint);

private:
    QPageLayout m_pageLayout;
    qreal m_headerHeightMm;
    qreal m_detailHeightMm;
    qreal m_footerHeightMm;
};

} // namespace quorvel
