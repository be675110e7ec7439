#include "support/ui/ProgramLook.h"

#include <QLineEdit>
#include <QTest>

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
};

QTEST_MAIN(TestAmethystStyle)
#include "tst_AmethystStyle.moc"
