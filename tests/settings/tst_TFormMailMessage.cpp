/*
 * Tests the mail message dialog and the two template helpers: templateEditorText joins stored body
 * lines into editor text, and templateLines splits editor text back into lines. Each dialog test
 * loads a subject and body, shows the dialog, edits the boxes, and leaves by Save, Cancel, Escape
 * or the close box. It then asks copyBackTo whether the caller's strings were replaced. The checks
 * expect copyBackTo to write only after a save during the current showing, and to return false and
 * leave both strings untouched otherwise.
 */
#include "settings/TemplateText.h"
#include "settings/ui/TFormMailMessage.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using quorvel::settings::templateEditorText;
using quorvel::settings::templateLines;
using quorvel::settings::ui::TFormMailMessage;

namespace {

// The subject keeps its tags as literal text; the dialog shows and saves it unchanged.
const QString kSubject = QStringLiteral("Payslip <#M>/<#YEAR> <#COM>");
// Four lines with an empty second and last line, so any joining or splitting that drops an empty
// line changes the list.
const QStringList kBody = {QStringLiteral("Dear <#EMP_NAME>,"), QString(), QStringLiteral("Regards"),
                           QString()};

} // namespace

class TestTFormMailMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever list goes in, including none, must come back equal after joining and splitting.
    void templateSurvivesTheEditorText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QStringList();
        // One empty line must stay apart from no lines at all: by the splitting rules below, a
        // lone break gives one empty line and empty text gives none.
        QTest::newRow("one empty line") << QStringList({""});
        QTest::newRow("one line") << QStringList({"Dear <#EMP_NAME>,"});
        // The case most easily lost: "a\n\n\n" has three breaks, each closing a line, and the
        // final break opens no fourth line, so all three lines return.
        QTest::newRow("trailing empty lines") << QStringList({"a", "", ""});
        QTest::newRow("leading empty line") << QStringList({"", "b"});
    }

    void templateSurvivesTheEditorText()
    {
        QFETCH(QStringList, lines);
        QCOMPARE(templateLines(templateEditorText(lines)), lines);
    }

    void editorTextSplitsAtEveryKindOfLineBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing") << "" << QStringList();
        QTest::newRow("no final break") << "a\nb" << QStringList({"a", "b"});
        // A break at the very end closes the last line instead of opening an empty one, so this
        // gives two lines, not three.
        QTest::newRow("final break opens no line") << "a\nb\n" << QStringList({"a", "b"});
        // CR LF counts as one break, so no empty line appears between the two.
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList({"a", "b"});
        QTest::newRow("CR alone") << "a\rb" << QStringList({"a", "b"});
        // Four breaks close four lines in turn: empty, empty, "a", empty. Nothing opens after the
        // last break.
        QTest::newRow("empty lines kept") << "\n\na\n\n" << QStringList({"", "", "a", ""});
    }

    void editorTextSplitsAtEveryKindOfLineBreak()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(templateLines(text), lines);
    }

    void showsTheTemplates()
    {
        TFormMailMessage dialog;
        dialog.load(kSubject, kBody);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Mail Message"));
        QCOMPARE(dialog.edtSubject()->text(), kSubject);
        // Every line, the last included, ends in a newline, so the empty last line shows as the
        // final pair of breaks.
        QCOMPARE(dialog.memoBody()->toPlainText(), QStringLiteral("Dear <#EMP_NAME>,\n\nRegards\n\n"));
        QVERIFY(dialog.btnSave()->isDefault());
    }

    // Cancel, Escape and the close box all drop the edits.
    void leavingWithoutSaveKeepsTheTemplates_data()
    {
        QTest::addColumn<int>("how");
        // how picks the way out: 0 clicks Cancel, 1 presses Escape in the body, anything else
        // closes the window.
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close box") << 2;
    }

    void leavingWithoutSaveKeepsTheTemplates()
    {
        QFETCH(int, how);
        QString subject = kSubject;
        QStringList body = kBody;
        TFormMailMessage dialog;
        dialog.load(subject, body);
        dialog.show();
        // Both boxes are changed, so a leak of either edit into the caller's strings would show.
        QTest::keyClicks(dialog.edtSubject(), QStringLiteral(" changed"));
        dialog.memoBody()->setPlainText(QStringLiteral("Other text"));
        if (how == 0)
            QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(dialog.memoBody(), Qt::Key_Escape);
        else
            dialog.close();

        QVERIFY(!dialog.isVisible());
        // saveMsg stays false on every way out but Save.
        QVERIFY(!dialog.saveMsg());
        QVERIFY(!dialog.copyBackTo(subject, body));
        QCOMPARE(subject, kSubject);
        QCOMPARE(body, kBody);
    }

    void saveReplacesSubjectAndBody()
    {
        QString subject = kSubject;
        QStringList body = kBody;
        TFormMailMessage dialog;
        dialog.load(subject, body);
        dialog.show();
        dialog.edtSubject()->setText(QStringLiteral("Pay <#EMP>"));
        // Typing at the end fills the empty last line instead of opening a new one, so the body
        // gains "Administrator" as a fifth line.
        dialog.memoBody()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog.memoBody(), QStringLiteral("Administrator"));
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.copyBackTo(subject, body));
        QCOMPARE(subject, QStringLiteral("Pay <#EMP>"));
        QCOMPARE(body, QStringList({"Dear <#EMP_NAME>,", "", "Regards", "", "Administrator"}));
    }

    // An emptied body is an empty template, so the run falls back to the built-in body.
    void savingAnEmptyBodyEmptiesTheTemplate()
    {
        QString subject = kSubject;
        QStringList body = kBody;
        TFormMailMessage dialog;
        dialog.load(subject, body);
        dialog.show();
        dialog.memoBody()->clear();
        dialog.edtSubject()->clear();
        // saveAndClose saves without a click; an empty editor then splits into no lines, not into
        // one empty line.
        dialog.saveAndClose();

        QVERIFY(dialog.copyBackTo(subject, body));
        QVERIFY(body.isEmpty());
        QVERIFY(subject.isEmpty());
    }

    // Return in the subject box presses the default button.
    void returnInTheSubjectSaves()
    {
        // Both templates start empty, so the saved subject can come only from what was typed.
        QString subject;
        QStringList body;
        TFormMailMessage dialog;
        dialog.load(subject, body);
        dialog.show();
        QTest::keyClicks(dialog.edtSubject(), QStringLiteral("Payslip"));
        QTest::keyClick(dialog.edtSubject(), Qt::Key_Return);

        QVERIFY(dialog.copyBackTo(subject, body));
        QCOMPARE(subject, QStringLiteral("Payslip"));
    }

    void eachShowingStartsUnsaved()
    {
        TFormMailMessage dialog;
        dialog.show();
        dialog.saveAndClose();
        QVERIFY(dialog.saveMsg());
        // show clears the saved flag, so a second showing that ends without a save cannot hand
        // back the first showing's edits.
        dialog.show();
        QVERIFY(!dialog.saveMsg());
        dialog.close();
    }
};

QTEST_MAIN(TestTFormMailMessage)
#include "tst_TFormMailMessage.moc"
