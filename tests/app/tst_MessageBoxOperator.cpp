#include "app/ApplicationTitle.h"
#include "app/ui/MessageBoxOperator.h"
#include "support/ui/ProgramLook.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>

using quorvel::MessageBoxOperator;
using quorvel::test::ProgramLook;

// The desktop's message boxes, shown offscreen and measured while they are open.
class TestMessageBoxOperator : public QObject {
    Q_OBJECT

    // The width the open box needs for its whole caption: the caption in the title bar's bold face,
    // plus the window icon and the close box.
    static int captionWidth(const QWidget& box)
    {
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
        return QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 2 * button;
    }

    // Measures the box that the call opens, then answers it.
    static void measureNextBox(QString& title, int& width, int& needed)
    {
        QTimer::singleShot(0, [&title, &width, &needed] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            width = box->width();
            needed = captionWidth(*box);
            box->done(QMessageBox::Yes);
        });
    }

private Q_SLOTS:
    // A short message under a long caption: the box is as wide as its text, and the title bar cut the
    // caption off.
    void shortMessagesShowTheirWholeCaption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("inform, program title") << 0 << QString();
        QTest::newRow("warn, own caption") << 1 << QStringLiteral("Payslip Password - Blank Password Found");
        QTest::newRow("error") << 2 << QStringLiteral("Mail Server Configuration Error");
        QTest::newRow("confirm") << 3 << QStringLiteral("Generate password for all employees");
    }
    void shortMessagesShowTheirWholeCaption()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        const ProgramLook look;
        MessageBoxOperator op;
        QString title;
        int width = 0;
        int needed = 0;
        measureNextBox(title, width, needed);
        const QString text = QStringLiteral("Done.");
        switch (kind) {
        case 0:
            op.inform(text, caption);
            break;
        case 1:
            op.warn(text, caption);
            break;
        case 2:
            op.error(text, caption);
            break;
        default:
            QVERIFY(op.confirm(text, caption));
            break;
        }
        QCOMPARE(title, caption.isEmpty() ? quorvel::applicationTitle() : caption);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // A text wrapped at 80 columns keeps its lines: the box does not break them again.
    void wrappedTextKeepsItsLines()
    {
        const ProgramLook look;
        MessageBoxOperator op;
        const QString line = QStringLiteral("The logon did not succeed, either because one or more of the "
                                            "parameters to");
        const QString text =
            line + QStringLiteral("\r\n") + line + QStringLiteral("\r\nProfile were invalid.");
        int labelHeight = 0;
        int labelWidth = 0;
        QFont font;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label != nullptr);
            labelHeight = label->height();
            labelWidth = label->width();
            font = label->font();
            box->done(QMessageBox::Ok);
        });
        op.error(text);
        const QFontMetrics metrics(font);
        QVERIFY2(labelWidth >= metrics.horizontalAdvance(line),
                 qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(metrics.horizontalAdvance(line))));
        QVERIFY2(labelHeight < 4 * metrics.lineSpacing(),
                 qPrintable(
                     QStringLiteral("%1 for three lines of %2").arg(labelHeight).arg(metrics.lineSpacing())));
    }
};

QTEST_MAIN(TestMessageBoxOperator)
#include "tst_MessageBoxOperator.moc"
