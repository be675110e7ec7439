/*
 * Drives WindowRunDisplay as a run would and checks the gauge window it opens. The first test
 * expects the gauge to show a count of messages, mirrored on the bottom bar given to the
 * constructor, and to return to zero after resetGauges. The second test expects the label and the
 * bar to sit at least 8 pixels inside the window. Both tests call showGauge before looking up the
 * window and hideGauge last.
 */
#include "dispatch/ui/WindowRunDisplay.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using quorvel::dispatch::ui::WindowRunDisplay;

// The gauge window of a run as the operator watches it.
class TestRunGauge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theGaugeCountsTheMessagesOfTheRun()
    {
        QProgressBar bottomBar;
        WindowRunDisplay display(nullptr, &bottomBar, {});
        display.showGauge(30000);
        // The bar is found by its object name, so renaming it inside the display makes this lookup
        // fail.
        auto* gauge = display.gaugeWindow()->findChild<QProgressBar*>(QStringLiteral("Gauge1"));
        QVERIFY(gauge);
        QCOMPARE(gauge->text(), QStringLiteral("0 of 30,000"));
        // A percentage would still read "0%" here, after 300 messages.
        for (int sent = 0; sent < 300; ++sent)
            display.advanceGauge();
        QCOMPARE(gauge->text(), QStringLiteral("300 of 30,000"));
        QCOMPARE(bottomBar.value(), 300);
        display.resetGauges();
        QCOMPARE(gauge->text(), QStringLiteral("0 of 30,000"));
        display.hideGauge();
    }

    void theGaugeWindowKeepsItsControlsOffTheEdges()
    {
        WindowRunDisplay display(nullptr, nullptr, {});
        display.setGaugeLabel(QStringLiteral("Sending to A-30000"));
        display.showGauge(30000);
        const QWidget* window = display.gaugeWindow();
        for (const QWidget* control : {static_cast<const QWidget*>(window->findChild<QLabel*>()),
                                       static_cast<const QWidget*>(window->findChild<QProgressBar*>())}) {
            const QRect at = control->geometry();
            const QString where = QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                      .arg(control->objectName())
                                      .arg(at.x())
                                      .arg(at.y())
                                      .arg(at.width())
                                      .arg(at.height())
                                      .arg(window->width())
                                      .arg(window->height());
            QVERIFY2(at.left() >= 8 && at.top() >= 8, qPrintable(where));
            // QRect::right() is left + width - 1, so width - 1 - right is the free margin; in a
            // 400-pixel-wide window a right() of 391 leaves exactly 8.
            QVERIFY2(window->width() - 1 - at.right() >= 8 && window->height() - 1 - at.bottom() >= 8,
                     qPrintable(where));
        }
        display.hideGauge();
    }
};

QTEST_MAIN(TestRunGauge)
#include "tst_RunGauge.moc"
