#include "settings/ui/TFormPasswordMessage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using quorvel::settings::ui::TFormPasswordMessage;

namespace {

const QStringList kNotice = {QStringLiteral("Dear <#EMP_NAME>,"), QString(),
                             QStringLiteral("Your password to view e-mail payslip is: <#E_PASS>")};

QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestTFormPasswordMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheTemplateAndTheTagLegend()
    {
        TFormPasswordMessage dialog;
        dialog.load(kNotice);
        dialog.show();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Password File Message"));
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Password File Message"));
        QCOMPARE(dialog.memoMessage()->toPlainText(), kNotice.join(u'\n') + u'\n');
        QCOMPARE(labelTexts(dialog), QStringList({"Pre-Define Format", "Employee No", "<#EMP_NO>",
                                                  "Employee Name", "<#EMP_NAME>", "Password", "<#E_PASS>"}));

        const auto* heading = dialog.findChildren<QLabel*>().first();
        QVERIFY(heading->font().bold());
        QVERIFY(heading->font().underline());
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("<#")))
                QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
    }

    void cancelKeepsTheTemplate()
    {
        QStringList notice = kNotice;
        TFormPasswordMessage dialog;
        dialog.load(notice);
        dialog.show();
        QTest::keyClicks(dialog.memoMessage(), QStringLiteral("edited "));
        QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.copyBackTo(notice));
        QCOMPARE(notice, kNotice);
    }

    // Tags are the operator's business: an unknown one is saved as typed.
    void saveReplacesTheTemplateUnchecked()
    {
        QStringList notice = kNotice;
        TFormPasswordMessage dialog;
        dialog.load(notice);
        dialog.show();
        dialog.memoMessage()->setPlainText(QStringLiteral("Hello <#FULLNAME>\r\nYour password: <#E_PASS>"));
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.copyBackTo(notice));
        QCOMPARE(notice, QStringList({"Hello <#FULLNAME>", "Your password: <#E_PASS>"}));
    }

    void savingAnEmptyTextEmptiesTheTemplate()
    {
        QStringList notice = kNotice;
        TFormPasswordMessage dialog;
        dialog.load(notice);
        dialog.show();
        dialog.memoMessage()->clear();
        dialog.saveAndClose();
        QVERIFY(dialog.copyBackTo(notice));
        QVERIFY(notice.isEmpty());
    }
};

QTEST_MAIN(TestTFormPasswordMessage)
#include "tst_TFormPasswordMessage.moc"
