/*
 * Tests the dialog that edits the password notice template, a list of lines holding tags such as
 * <#E_PASS>. It checks the captions, the tag legend and its order, and that the legend's tags
 * render red while the other labels do not, also under the program's style sheet. load passes the
 * template in, and copyBackTo hands it back only after a save; the text is saved as typed, with no
 * check of its tags.
 */
#include "settings/ui/TFormPasswordMessage.h"
#include "support/ui/ProgramLook.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using quorvel::settings::ui::TFormPasswordMessage;
using quorvel::test::ProgramLook;

namespace {

// Three lines with an empty middle one; the editor shows them joined by newlines, with one more at
// the end.
const QStringList kNotice = {QStringLiteral("Dear <#EMP_NAME>,"), QString(),
                             QStringLiteral("Your password to view e-mail payslip is: <#E_PASS>")};

// Collects every label's text in findChildren order, so comparing the list also checks the
// legend's order.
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
        // Each line ends with a newline in the editor, the last one included.
        QCOMPARE(dialog.memoMessage()->toPlainText(), kNotice.join(u'\n') + u'\n');
        QCOMPARE(labelTexts(dialog), QStringList({"Pre-Define Format", "Employee No", "<#EMP_NO>",
                                                  "Employee Name", "<#EMP_NAME>", "Password", "<#E_PASS>"}));

        // The first label found is the legend heading, whose font must be bold and underlined.
        const auto* heading = dialog.findChildren<QLabel*>().first();
        QVERIFY(heading->font().bold());
        QVERIFY(heading->font().underline());
    }

    // The tags are red on the screen, also under the program's style sheet, which colours every label.
    void legendTagsAreRed()
    {
        const ProgramLook look;
        TFormPasswordMessage dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int tags = 0;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            const QImage picture = label->grab().toImage();
            bool hasRed = false;
            bool hasOtherInk = false;
            // Scans every pixel of the label's picture for tag ink and for any other dark ink.
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // Strong red means red above 150 with green and blue below 100; any other
                    // pixel with lightness under 120 counts as other ink. A tag label passes only
                    // with red and no other dark ink, and a plain label only with no red at all.
                    const bool red = c.red() > 150 && c.green() < 100 && c.blue() < 100;
                    hasRed |= red;
                    hasOtherInk |= !red && c.lightness() < 120;
                }
            }
            const bool isTag = label->text().startsWith(QStringLiteral("<#"));
            QVERIFY2(isTag ? hasRed && !hasOtherInk : !hasRed, qPrintable(label->text()));
            tags += isTag ? 1 : 0;
        }
        // The legend holds three tags: employee number, employee name and password.
        QCOMPARE(tags, 3);
    }

    void cancelKeepsTheTemplate()
    {
        QStringList notice = kNotice;
        TFormPasswordMessage dialog;
        dialog.load(notice);
        dialog.show();
        // The typing lands in the editor, yet Cancel must leave the caller's list exactly as
        // loaded.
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
        // CR LF counts as one break, so two lines come back, not three.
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
        // An emptied editor saves as an empty list, not as one empty line.
        dialog.memoMessage()->clear();
        dialog.saveAndClose();
        QVERIFY(dialog.copyBackTo(notice));
        QVERIFY(notice.isEmpty());
    }
};

QTEST_MAIN(TestTFormPasswordMessage)
#include "tst_TFormPasswordMessage.moc"
