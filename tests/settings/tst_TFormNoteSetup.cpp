/*
 * Tests a server dialog that edits four DispatchSettings fields on its tabs, with a
 * ScriptedOperator that records each error message in shown() instead of displaying it. Each test
 * loads stored settings, retypes boxes, and leaves by Save or Close; copyBackTo then reports
 * whether the settings were overwritten. Save is refused with one error while the password and its
 * confirmation differ. A refused save leaves the dialog open and unsaved, and the same dialog
 * saves once the two agree.
 */
#include "settings/DispatchSettings.h"
#include "settings/ui/TFormNoteSetup.h"
#include "support/ScriptedOperator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using quorvel::settings::DispatchSettings;
using quorvel::settings::ui::TFormNoteSetup;
using quorvel::test::ScriptedOperator;

namespace {

DispatchSettings storedSettings()
{
    // smtpServer shows in the mail server box and smtpPassword in both password boxes;
    // senderAddress is set so that a save can be seen to leave it alone.
    DispatchSettings s;
    s.smtpServer = QStringLiteral("notes.example.com");
    s.datapath = QStringLiteral("Office (Network)");
    s.MAILFILE = QStringLiteral("mail\\payroll.nsf");
    s.smtpPassword = QStringLiteral("Secret");
    s.senderAddress = QStringLiteral("payroll@example.com");
    return s;
}

// The four fields the dialog edits, in the order the save test lists them: server, location, mail
// file, password.
QStringList lotusFields(const DispatchSettings& s)
{
    return {s.smtpServer, s.datapath, s.MAILFILE, s.smtpPassword};
}

// Selects all and deletes before typing, so the box ends holding exactly the given text, whatever
// it held before.
void retype(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace

class TestTFormNoteSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheServerTabWithThePasswordConfirmed()
    {
        ScriptedOperator op;
        TFormNoteSetup dialog(nullptr, op);
        dialog.load(storedSettings());
        // vSaveIt is false before the dialog has been shown or saved.
        QVERIFY(!dialog.vSaveIt());
        dialog.show();

        QCOMPARE(dialog.tabs()->currentIndex(), 0);
        QCOMPARE(dialog.tabs()->tabText(0), QStringLiteral("Mail  Server"));
        QCOMPARE(dialog.tabs()->tabText(1), QStringLiteral("Lotus Note"));
        QCOMPARE(dialog.tabs()->tabText(2), QStringLiteral("SMTP Server"));
        QCOMPARE(dialog.edtMailServer()->text(), QStringLiteral("notes.example.com"));
        QCOMPARE(dialog.edtLocationName()->text(), QStringLiteral("Office (Network)"));
        QCOMPARE(dialog.edtMailFile()->text(), QStringLiteral("mail\\payroll.nsf"));
        QCOMPARE(dialog.edtPassword()->text(), QStringLiteral("Secret"));
        // The confirmation box is filled from the stored password on load, so an unchanged
        // password saves without being retyped.
        QCOMPARE(dialog.edtConfirmPassword()->text(), QStringLiteral("Secret"));
        QCOMPARE(dialog.edtConfirmPassword()->echoMode(), QLineEdit::Password);
    }

    void mismatchedPasswordKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // Each row differs from the password in one way; the comparison is exact, so a swapped
        // letter, another case, a trailing blank or an empty confirmation all refuse the save.
        QTest::newRow("different") << "NewSecret"
                                   << "NewSecrte";
        QTest::newRow("case differs") << "NewSecret"
                                      << "newsecret";
        QTest::newRow("trailing blank") << "NewSecret"
                                        << "NewSecret ";
        QTest::newRow("confirmation empty") << "NewSecret"
                                            << "";
    }

    void mismatchedPasswordKeepsTheDialogOpen()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        ScriptedOperator op;
        DispatchSettings s = storedSettings();
        TFormNoteSetup dialog(nullptr, op);
        dialog.load(s);
        dialog.show();
        // Save is pressed from the second tab rather than the tab the dialog opens on.
        dialog.tabs()->setCurrentIndex(1);
        // A changed server shows that a refused save copies back nothing at all, not just the
        // password.
        retype(dialog.edtMailServer(), QStringLiteral("changed.example.com"));
        retype(dialog.edtPassword(), password);
        retype(dialog.edtConfirmPassword(), confirmation);
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        // Exactly one message, with this text.
        QCOMPARE(op.shown(), QStringList({"error: Invalid Password!"}));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.vSaveIt());
        QVERIFY(!dialog.copyBackTo(s));
        QCOMPARE(lotusFields(s), lotusFields(storedSettings()));

        // Once the two agree the same dialog saves.
        retype(dialog.edtConfirmPassword(), password);
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.smtpPassword, password);
        QCOMPARE(s.smtpServer, QStringLiteral("changed.example.com"));
        // The accepted save adds no message: the list still holds only the one from the refusal.
        QCOMPARE(op.shown().size(), 1);
    }

    void saveCopiesTheLotusValuesOnly()
    {
        ScriptedOperator op;
        DispatchSettings s = storedSettings();
        TFormNoteSetup dialog(nullptr, op);
        dialog.load(s);
        dialog.show();
        retype(dialog.edtLocationName(), QStringLiteral("Home"));
        retype(dialog.edtMailServer(), QStringLiteral("domino.example.com"));
        retype(dialog.edtMailFile(), QStringLiteral("NAMES.NSF"));
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton); // password unchanged: confirmed on show

        // A save whose passwords agree raises no message at all.
        QVERIFY(op.shown().isEmpty());
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(lotusFields(s), QStringList({"domino.example.com", "Home", "NAMES.NSF", "Secret"}));
        // senderAddress has no box in this dialog and keeps its stored value.
        QCOMPARE(s.senderAddress, QStringLiteral("payroll@example.com"));
    }

    void closeButtonSavesNothing()
    {
        ScriptedOperator op;
        DispatchSettings s = storedSettings();
        TFormNoteSetup dialog(nullptr, op);
        dialog.load(s);
        dialog.show();
        retype(dialog.edtMailFile(), QStringLiteral("other.nsf"));
        // Close leaves without saving and without any message, whatever was retyped.
        QTest::mouseClick(dialog.btnClose(), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.copyBackTo(s));
        QCOMPARE(lotusFields(s), lotusFields(storedSettings()));
        QVERIFY(op.shown().isEmpty());
    }
};

QTEST_MAIN(TestTFormNoteSetup)
#include "tst_TFormNoteSetup.moc"
