#include "passwords/ui/TFormPasswordPreview.h"

#include <QTest>

using quorvel::passwords::ui::TFormPasswordPreview;

class TestPasswordPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensMaximisedWithItsCaption()
    {
        TFormPasswordPreview preview(
            {QStringLiteral("Demo"),
             QStringLiteral("All employees"),
             QDate(2026, 12, 31),
             {{QStringLiteral("A-0001"), QStringLiteral("AISHA TAN"), QStringLiteral("x")}}});
        QCOMPARE(preview.windowTitle(), QStringLiteral("Quorvel Password Report"));
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
    }
};

QTEST_MAIN(TestPasswordPreview)
#include "tst_PasswordPreview.moc"
