#include "support/ui/ProgramLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using quorvel::test::ProgramLook;

// The program's style sheet on plain widgets: what every window of the program inherits.
class TestAmethystStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The mail server, Lotus and login dialogs all say "*"; the platform's own mask is a dot.
    void passwordBoxesShowStars()
    {
        const ProgramLook look;
        QLineEdit box;
        box.setEchoMode(QLineEdit::Password);
        box.setText(QStringLiteral("secret"));
        box.show();
        QCOMPARE(box.displayText(), QStringLiteral("******"));
    }

    // The sheet paints boxes white with dark text in every state unless it says otherwise, which made
    // a disabled box look like one to type in.
    void disabledBoxLooksDisabled()
    {
        const ProgramLook look;
        QLineEdit box(QStringLiteral("mail.example.com"));
        box.resize(200, box.sizeHint().height());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QImage enabled = box.grab().toImage();
        box.setEnabled(false);
        const QImage disabled = box.grab().toImage();
        const QPoint inside(enabled.width() - 6, enabled.height() / 2); // right of the left-aligned text
        QVERIFY2(disabled.pixelColor(inside) != enabled.pixelColor(inside),
                 qPrintable(disabled.pixelColor(inside).name()));
    }

    // A label or a check box painted in a lighter lilac than its dialog showed as a box behind its text.
    void labelsAndCheckBoxesShowTheDialogsOwnBackground()
    {
        const ProgramLook look;
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("Smtp Address"), &dialog);
        auto* check = new QCheckBox(QStringLiteral("Login required to send email"), &dialog);
        layout->addWidget(label);
        layout->addWidget(check);
        dialog.resize(400, 120);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        const QColor background = image.pixelColor(2, 2);
        for (const QWidget* control : {static_cast<QWidget*>(label), static_cast<QWidget*>(check)}) {
            // Right of the text, inside the control.
            const QPoint inside(control->geometry().right() - 4, control->geometry().center().y());
            QVERIFY2(image.pixelColor(inside) == background,
                     qPrintable(QStringLiteral("%1 behind %2 on %3")
                                    .arg(image.pixelColor(inside).name(), control->metaObject()->className(),
                                         background.name())));
        }
    }

    // The message body looked disabled: lilac, while the subject line above it was white.
    void boxesToTypeInAreWhite()
    {
        const ProgramLook look;
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* subject = new QLineEdit(&dialog);
        auto* body = new QPlainTextEdit(&dialog);
        layout->addWidget(subject);
        layout->addWidget(body);
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        const QPoint inSubject = subject->geometry().center() + QPoint(subject->width() / 3, 0);
        const QPoint inBody = body->geometry().center();
        QCOMPARE(image.pixelColor(inSubject).name(), QStringLiteral("#ffffff"));
        QCOMPARE(image.pixelColor(inBody).name(), QStringLiteral("#ffffff"));
    }

    // The period's spin box showed no arrows to click.
    void spinBoxesDrawTheirArrows()
    {
        const ProgramLook look;
        QSpinBox box;
        box.resize(200, box.sizeHint().height());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QImage image = box.grab().toImage();
        // The buttons' strip at the right end holds the arrows: dark marks on a light ground.
        int dark = 0;
        for (int x = image.width() - 18; x < image.width() - 2; ++x)
            for (int y = 3; y < image.height() - 3; ++y)
                dark += image.pixelColor(x, y).lightness() < 110;
        QVERIFY2(dark >= 4, qPrintable(QString::number(dark)));
    }

    void groupTitlesAreBoldTheirContentsNot()
    {
        const ProgramLook look;
        QGroupBox box(QStringLiteral("Log in Enrty"));
        auto* layout = new QVBoxLayout(&box);
        auto* label = new QLabel(QStringLiteral("ID :"), &box);
        layout->addWidget(label);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.font().bold());
        QVERIFY(!label->font().bold());
    }
};

QTEST_MAIN(TestAmethystStyle)
#include "tst_AmethystStyle.moc"
