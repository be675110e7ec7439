#include "common/QuorvelError.h"
#include "common/ReportPainter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Letter leaves 266.7 mm inside 6.35 mm margins: 206.7 mm below a 60 mm header, room for four 50 mm bands
// and a part of a fifth, which must not count.
BandedReport fourRowsPerPage()
{
    return BandedReport(BandedReport::letterPortrait(6.35), 60, 50);
}

const BandedReport::FailureTexts failures{QStringLiteral("no device"), QStringLiteral("no page %1"),
                                          QStringLiteral("not finished")};

} // namespace

class TestReportPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("no rows still print the header") << 0 << 1;
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("a full page") << 4 << 1;
        QTest::newRow("one row over") << 5 << 2;
        QTest::newRow("two full pages") << 8 << 2;
    }
    void pageCount()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QCOMPARE(fourRowsPerPage().rowsPerPage(), 4);
        QCOMPARE(fourRowsPerPage().pageCount(rows), pages);
    }

    // A header taller than the page still leaves one band per page, so the page count stays finite.
    void headerTallerThanThePage()
    {
        const BandedReport report(BandedReport::letterPortrait(6.35), 300, 5);
        QCOMPARE(report.rowsPerPage(), 1);
        QCOMPARE(report.pageCount(3), 3);
    }

    // Every page repeats the header with the whole report's page count; each page's rows start again right
    // below it.
    void rowsFlowOntoFollowingPages()
    {
        QList<QPair<int, int>> headers;
        QList<QPair<qsizetype, qreal>> rows;
        const QByteArray pdf =
            BandedReport::renderPdf(QStringLiteral("Test"), [&](QPagedPaintDevice& device) {
                fourRowsPerPage().paint(
                    device, 9,
                    [&](ReportPainter&, int page, int pages) {
                        headers.append({page, pages});
                    },
                    [&](ReportPainter&, qsizetype row, qreal topMm) {
                        rows.append({row, topMm});
                    },
                    failures);
            });
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(headers, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(rows.size(), 9);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            QCOMPARE(rows.at(row).first, row);
            QCOMPARE(rows.at(row).second, 60 + (row % 4) * 50.0);
        }
    }

    void deviceThatCannotStartIsReported()
    {
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("missing/report.pdf")));
        try {
            fourRowsPerPage().paint(
                writer, 1, [](ReportPainter&, int, int) {}, [](ReportPainter&, qsizetype, qreal) {},
                failures);
            QFAIL("painting on a device that cannot open its file went through");
        } catch (const QuorvelError& e) {
            QCOMPARE(e.text(), QStringLiteral("no device"));
        }
    }

    // Millimetres become dots at the device's own resolution, across and down each on its own: on an image
    // of 100 by 200 dpi, a rule from 10 to 30 mm across at 10 mm down.
    void millimetresFollowTheDeviceResolution()
    {
        QImage image(200, 200, QImage::Format_RGB32);
        image.setDotsPerMeterX(3937);
        image.setDotsPerMeterY(7874);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            ReportPainter(painter, image).rule(10, 10, 20, 2);
        }
        const auto inked = [&image](qreal acrossMm, qreal downMm) {
            return image.pixelColor(int(acrossMm * 100 / 25.4), int(downMm * 200 / 25.4)) != Qt::white;
        };
        QVERIFY(inked(10.5, 10));
        QVERIFY(inked(29.5, 10));
        QVERIFY(!inked(9.5, 10));
        QVERIFY(!inked(30.5, 10)); // flat ends stop at the span
        QVERIFY(!inked(20, 9.5));  // 2 pt is 0.7 mm thick
        QVERIFY(!inked(20, 10.5));
    }
};

QTEST_GUILESS_MAIN(TestReportPainter)
#include "tst_ReportPainter.moc"
