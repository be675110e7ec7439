/*
 * Tests the payslip layout, the PDF renderer and the company logo loader. Layout checks call
 * paginate directly on small QImage devices that carry only a chosen resolution, so the result
 * does not depend on any printer. Rendered PDFs are written into the shared temporary directory
 * and read back through the external tools pdftotext, pdfinfo, pdffonts and pdfimages via runTool.
 * That directory is the only state the slots share, and initTestCase must find it valid before any
 * PDF test writes into it.
 */
#include "common/QuorvelError.h"
#include "dispatch/documents/CompanyLogo.h"
#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "support/ToolRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using quorvel::QuorvelError;
using quorvel::dispatch::CompanyLogo;
using quorvel::dispatch::PayslipLayout;
using quorvel::dispatch::PayslipRenderer;

namespace {

// Ten digits repeated eight times give 80 columns, the width every payslip line must keep
// unwrapped.
const QString Eighty = QStringLiteral("1234567890").repeated(8);

using quorvel::test::runTool;
using quorvel::test::ToolResult;

// Returns an empty path when the file cannot be opened or the write comes up short, so later
// checks receive an empty path rather than a partial file.
QString saved(const QTemporaryDir& dir, const QString& name, const QByteArray& pdf)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {};
    }
    return path;
}

// Text lines as a reader extracts them, trailing blanks dropped, form feeds as their own entries.
QStringList readerLines(const QString& pdfPath)
{
    // The "-" argument sends the extracted text to standard output, and -layout keeps the
    // horizontal positions that the column checks measure.
    const ToolResult result =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    QStringList lines;
    for (QString line : result.output.split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' '))) {
            line.chop(1);
        }
        lines << line;
    }
    return lines;
}

QImage deviceAt(int dpi)
{
    // Only the resolution of this image matters to the layout; its 8 by 8 pixel size is never
    // used.
    QImage image(8, 8, QImage::Format_RGB32);
    // Converts dots per inch to dots per metre: 720 / 0.0254 = 28346.46, which rounds to 28346.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QImage solidLogo(int width, int height)
{
    QImage logo(width, height, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    return logo;
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << QStringLiteral("LINE %1 OF %2").arg(i, 3, 10, QLatin1Char('0')).arg(count);
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TestPayslipLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every PDF test writes into m_dir, so an invalid directory stops the run here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Wrapping as the layout sees it on the PDF's own 720 dpi device.
    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Seven of these words joined by blanks take 7 * 12 + 6 = 90 columns; an eighth would need
        // 103.
        const QString word12 = QStringLiteral("ABCDEFGHIJK.");
        // 90 + 1 + 8 = 99 columns, more than one line holds, so the break must fall at the single
        // blank.
        const QString ninetyNine =
            QStringLiteral("%1 %2").arg(QString(90, QLatin1Char('x')), QString(8, QLatin1Char('y')));
        QTest::newRow("80 columns stay whole") << Eighty << QStringList{Eighty};
        QTest::newRow("long line breaks at the last blank that fits")
            << ninetyNine << QStringList{QString(90, QLatin1Char('x')), QString(8, QLatin1Char('y'))};
        // The six blanks at the break appear at the end of neither line.
        QTest::newRow("blanks at the break belong to neither line")
            << QString(90, QLatin1Char('a')) + QStringLiteral("      ") + QStringLiteral("b").repeated(10)
            << QStringList{QString(90, QLatin1Char('a')), QStringLiteral("b").repeated(10)};
        QTest::newRow("words are never split") << QStringList(10, word12).join(QLatin1Char(' '))
                                               << QStringList{QStringList(7, word12).join(QLatin1Char(' ')),
                                                              QStringList(3, word12).join(QLatin1Char(' '))};
        // The 120-character word has no blank inside it, so it stays whole on a line that
        // overflows, and only "tail" moves on.
        QTest::newRow("a word wider than the line keeps one line")
            << QStringLiteral("%1 tail").arg(QString(120, QLatin1Char('w')))
            << QStringList{QString(120, QLatin1Char('w')), QStringLiteral("tail")};
        // 4 + 100 = 104 columns stay on one line because leading blanks are not used as a break
        // point.
        QTest::newRow("indentation is no break point")
            << QStringLiteral("    ") + QString(100, QLatin1Char('v'))
            << QStringList{QStringLiteral("    ") + QString(100, QLatin1Char('v'))};
        QTest::newRow("empty lines are kept")
            << QStringLiteral("A\r\n\r\n\r\nB")
            << QStringList{QStringLiteral("A"), QString(), QString(), QStringLiteral("B")};
        QTest::newRow("lone LF and CR end lines too")
            << QStringLiteral("A\nB\rC")
            << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        // The final CR LF ends line B without adding an empty third line, unlike the empty lines
        // kept in the row above.
        QTest::newRow("a closing line end opens no line")
            << QStringLiteral("A\r\nB\r\n") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        // Empty text still gives one page holding one empty line.
        QTest::newRow("empty text") << QString() << QStringList{QString()};
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // Uses the renderer's own resolution, so these rows match what the PDF will show.
        const QImage device = deviceAt(PayslipRenderer::resolution);
        const PayslipLayout::Pagination pagination = PayslipLayout().paginate(text, device);
        QCOMPARE(pagination.pages.size(), 1);
        QCOMPARE(pagination.pages.first(), lines);
    }

    // The screen, printers and the PDF all keep an 80-column payslip unwrapped.
    void eightyColumnsFitEveryResolution_data()
    {
        QTest::addColumn<int>("dpi");
        // Covers screen, printer and PDF resolutions.
        for (int dpi : {72, 96, 120, 300, 600, 720, 1200}) {
            QTest::addRow("%d dpi", dpi) << dpi;
        }
    }
    void eightyColumnsFitEveryResolution()
    {
        QFETCH(int, dpi);
        const QImage device = deviceAt(dpi);
        // 161 columns must split at the blank into exactly two 80-column lines, so at each
        // resolution a line holds at least 80 columns and fewer than 161.
        const QString text = Eighty + QStringLiteral(" ") + Eighty;
        QCOMPARE(PayslipLayout().paginate(text, device).pages.first(), (QStringList{Eighty, Eighty}));
    }

    // The header band grows with the logo and every page gives that room to it.
    void logoSetsTheHeaderHeight()
    {
        const QImage device = deviceAt(720);
        const PayslipLayout plain;
        const PayslipLayout withLogo(solidLogo(192, 96)); // 2 by 1 inch on screen
        const qreal lineHeight = plain.paginate(QString(), device).lineHeight;
        // 266.7 mm is the letter height of 279.4 mm less two 6.35 mm margins; removing the 4.498
        // mm plain header and converting to 720 dpi dots, then dividing by the line height, gives
        // full lines per page, truncated.
        const auto perPage = qsizetype((266.7 - 4.498) / 25.4 * 720 / lineHeight);
        // Exactly two full pages without the logo; the logo's room pushes lines onto a third.
        const auto plainPages = plain.paginate(numberedLines(int(2 * perPage)), device);
        const auto logoPages = withLogo.paginate(numberedLines(int(2 * perPage)), device);
        QCOMPARE(plainPages.pages.size(), 2);
        QCOMPARE(logoPages.pages.size(), 3);
        // 4.498 mm at 720 dpi is about 127.5 dots; both sides are rounded so the check tolerates
        // fractions.
        QCOMPARE(qRound(plainPages.headerHeight), qRound(4.498 / 25.4 * 720));
        // A 192 by 96 pixel logo is 2 by 1 inch at 96 dpi, which is 1440 by 720 dots at 720 dpi,
        // placed 0.794 mm (about 22.5 dots) below the top.
        QCOMPARE(logoPages.logoBox, QRectF(QPointF(0, 0.794 / 25.4 * 720), QSizeF(1440, 720)));
        // The text starts right below the logo.
        QCOMPARE(logoPages.headerHeight, logoPages.logoBox.bottom());
    }

    // A logo taller than the page must not keep the text off every page for ever.
    void hugeLogoStillLeavesRoomForText()
    {
        const QImage device = deviceAt(300);
        const auto pages = PayslipLayout(solidLogo(2400, 3600)).paginate(numberedLines(10), device);
        // 203.2 mm is the 215.9 mm letter width less both margins, which is 2400 dots at 300 dpi;
        // the 0.001 allows for floating rounding.
        QVERIFY(pages.logoBox.width() <= 203.2 / 25.4 * 300 + 0.001);
        QVERIFY(pages.pages.first().size() >= 1);
        // All ten lines still fit on one page, so the logo cannot take the whole page height.
        QCOMPARE(pages.pages.size(), 1);
    }

    void documentIsLetterWithTitle()
    {
        const QString path =
            saved(m_dir, QStringLiteral("info.pdf"), PayslipRenderer(PayslipLayout()).render(Eighty));
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {path});
        // pdfinfo reports letter as 612 by 792 points; the document must also carry its title,
        // have one page and be unencrypted.
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.output.contains(QRegularExpression(QStringLiteral("Title:\\s+Quorvel Preview\n"))),
                 qPrintable(info.output));
        QVERIFY2(info.output.contains(
                     QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts \\(letter\\)"))),
                 qPrintable(info.output));
        QVERIFY(info.output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
        QVERIFY(info.output.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
    }

    void fontIsEmbeddedMonospacedSubset()
    {
        const QString path =
            saved(m_dir, QStringLiteral("fonts.pdf"), PayslipRenderer(PayslipLayout()).render(Eighty));
        const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {path});
        QCOMPARE(fonts.exitCode, 0);
        // mid(2) skips the heading and dash rows of the pdffonts table, and the filter drops blank
        // lines.
        const QStringList rows =
            fonts.output.split(QLatin1Char('\n')).mid(2).filter(QRegularExpression(QStringLiteral("\\S")));
        QCOMPARE(rows.size(), 1);
        // name, type..., emb, sub, uni, object, generation
        QVERIFY2(rows.first().contains(QRegularExpression(QStringLiteral(
                     "^[A-Z]{6}\\+LiberationMono\\S*\\s.*\\byes\\s+yes\\s+\\w+\\s+\\d+\\s+\\d+$"))),
                 qPrintable(fonts.output));
    }

    // As a reader sees it: columns stay where they were written, the full 96 columns between the margins
    // fit, and a longer line breaks at a blank.
    void readerSeesTheColumns()
    {
        // The amount starts at column 2 + 12 + 36 = 50.
        const QString indented =
            QStringLiteral("  Basic salary") + QString(36, QLatin1Char(' ')) + QStringLiteral("2,500.00");
        // Eleven 7-letter words and their blanks take 87 columns; a blank and "EIGHT678" bring it
        // to 96.
        const QString fullWidth = QStringList(11, QStringLiteral("WORD567")).join(QLatin1Char(' ')) +
                                  QStringLiteral(" EIGHT678"); // 96 columns
        // Twelve 9-letter words and eleven blanks take 119 columns, so this line must wrap.
        const QString longLine = QStringList(12, QStringLiteral("NINECHARS")).join(QLatin1Char(' '));
        QCOMPARE(fullWidth.size(), 96);
        const QString text = QStringList{Eighty, indented, fullWidth, longLine}.join(QStringLiteral("\r\n"));
        const QString path =
            saved(m_dir, QStringLiteral("columns.pdf"), PayslipRenderer(PayslipLayout()).render(text));
        const QStringList lines = readerLines(path).filter(QRegularExpression(QStringLiteral("\\S")));
        // Four source lines plus one extra line from the wrap of the long line.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0).trimmed(), Eighty);
        QCOMPARE(lines.at(1).trimmed(), indented.trimmed());
        QCOMPARE(lines.at(2).trimmed(), fullWidth);
        // Nine words take 89 columns; a tenth would need 99 of the 96.
        QCOMPARE(lines.at(3).trimmed(), QStringList(9, QStringLiteral("NINECHARS")).join(QLatin1Char(' ')));
        QCOMPARE(lines.at(4).trimmed(), QStringList(3, QStringLiteral("NINECHARS")).join(QLatin1Char(' ')));
        // The amount keeps its column relative to the start of the line.
        const qsizetype start = lines.at(0).indexOf(QLatin1Char('1'));
        QCOMPARE(lines.at(1).indexOf(QStringLiteral("2,500.00")) - start,
                 indented.indexOf(QStringLiteral("2,500.00")));
    }

    // A payslip longer than a page flows on, the header (with its logo) on every page.
    void longPayslipFlowsOntoFurtherPages()
    {
        const QString path =
            saved(m_dir, QStringLiteral("long.pdf"),
                  PayslipRenderer(PayslipLayout(solidLogo(120, 40))).render(numberedLines(150)));
        const ToolResult info = runTool(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.output);
        QVERIFY(pages.hasMatch());
        const int pageCount = pages.captured(1).toInt();
        QVERIFY2(pageCount >= 2, qPrintable(info.output));

        // Filtering on "LINE " keeps only payslip text, so page breaks and blank lines do not
        // shift the indices below.
        const QStringList text = readerLines(path).filter(QStringLiteral("LINE "));
        QCOMPARE(text.size(), 150);
        for (int i = 0; i < 150; ++i) {
            QCOMPARE(text.at(i).trimmed(),
                     QStringLiteral("LINE %1 OF 150").arg(i + 1, 3, 10, QLatin1Char('0')));
        }
        const ToolResult images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        // After the two heading rows of pdfimages -list, one image row per page shows the logo was
        // drawn on every page.
        QCOMPARE(images.output.split(QLatin1Char('\n'))
                     .mid(2)
                     .filter(QRegularExpression(QStringLiteral("\\S")))
                     .size(),
                 pageCount);
    }

    // The preview paints the same routine onto a screen image.
    void paintsOntoAScreenImage()
    {
        const PayslipLayout layout(solidLogo(50, 20));
        // 3780 dots per metre is about 96 dpi, so 816 by 1056 pixels is 8.5 by 11 inches.
        QImage page(816, 1056, QImage::Format_RGB32); // Letter at 96 dpi
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        const auto pagination = layout.paginate(QStringLiteral("NET PAY"), page);
        {
            QPainter painter(&page);
            painter.translate(24, 24); // 6.35 mm at 96 dpi
            // Paints page 0 in the painter's translated coordinates, so the layout's origin lands
            // on the margin corner.
            layout.paintPage(painter, pagination, 0);
        }
        // The logo starts about 3 pixels down, which is 0.794 mm at 96 dpi, so the point 10 pixels
        // in on both axes lies inside the 50 by 20 logo.
        QCOMPARE(page.pixelColor(24 + 10, 24 + 3 + 10), QColor(200, 30, 30));
        bool inked = false;
        const int textTop = 24 + qRound(pagination.headerHeight);
        // Scans the first text line band, 60 pixels wide, for any dark pixel.
        for (int y = textTop; y < textTop + qRound(pagination.lineHeight) && !inked; ++y) {
            for (int x = 24; x < 24 + 60 && !inked; ++x) {
                // The qGray threshold also accepts dark antialiased pixels that are not pure
                // black.
                inked = page.pixelColor(x, y) == QColor(Qt::black) || qGray(page.pixel(x, y)) < 100;
            }
        }
        QVERIFY(inked);
    }

    void logoFiles()
    {
        QTemporaryDir program;
        const QImage red = solidLogo(30, 10);
        const QImage blue = [] {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return image;
        }();
        CompanyLogo logo;
        // With no DEMO file in the directory, reload returns false and no image is set.
        QVERIFY(!logo.reload(program.path(), QStringLiteral("DEMO")));
        QVERIFY(logo.isEmpty());

        QVERIFY(blue.save(program.filePath(QStringLiteral("DEMO.jpg")), "JPG"));
        QVERIFY(logo.reload(program.path(), QStringLiteral("DEMO")));
        QCOMPARE(logo.image().size(), QSize(20, 20));

        QVERIFY(red.save(program.filePath(QStringLiteral("DEMO.bmp")), "BMP"));
        QVERIFY(logo.reload(program.path(), QStringLiteral("DEMO")));
        // With both DEMO.jpg and DEMO.bmp present, reload takes the bitmap.
        QCOMPARE(logo.image().size(), QSize(30, 10)); // the bitmap wins

        // Another company without files keeps the picture it had.
        QVERIFY(!logo.reload(program.path(), QStringLiteral("NOPDF")));
        QCOMPARE(logo.image().size(), QSize(30, 10));

        QFile broken(program.filePath(QStringLiteral("BAD.bmp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        // QFAIL is only reached if reload returns instead of throwing.
        try {
            logo.reload(program.path(), QStringLiteral("BAD"));
            QFAIL("a broken logo was accepted");
        } catch (const QuorvelError& e) {
            // The error text must name the file that failed to decode.
            QVERIFY(e.text().contains(program.filePath(QStringLiteral("BAD.bmp"))));
        }
        // A failed load leaves the previously loaded picture in place.
        QCOMPARE(logo.image().size(), QSize(30, 10));
    }

private:
    // Holds every rendered PDF for the whole run and is removed with the test object.
    QTemporaryDir m_dir;
};

// Q_OBJECT in a .cpp file needs the generated moc output, which the include below pulls in.
QTEST_MAIN(TestPayslipLayout)
#include "tst_PayslipLayout.moc"
