/*
 * Tests the mail server configuration dialog TconfSmtp, whose SmtpServerFields panel holds the
 * boxes for server, sender, user, password, port, security mode, login flag and certificate file.
 * It also tests runMailServerSetup, which runs that dialog modally and refreshes a server panel
 * afterwards. Tests load DispatchSettings, edit through the fields, leave by Save or the close
 * box, and ask copyBackTo whether the settings were overwritten. Modal dialogs and file choosers
 * are driven by whenModal, queued before the call that opens them. The password box's enabled
 * state follows the login tick box, and each showing starts unsaved.
 */
#include "settings/DispatchSettings.h"
#include "settings/ui/SettingsCommands.h"
#include "settings/ui/SmtpServerFields.h"
#include "settings/ui/TconfSmtp.h"
#include "support/ui/ProgramLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using quorvel::settings::DispatchSettings;
using quorvel::settings::ui::runMailServerSetup;
using quorvel::settings::ui::SmtpServerFields;
using quorvel::settings::ui::TconfSmtp;
using quorvel::test::ProgramLook;

namespace {

DispatchSettings storedSettings()
{
    // Every field the dialog edits gets a distinct value, so a save, or a leak from an unsaved
    // edit, shows in mailFields.
    DispatchSettings s;
    s.smtpServer = QStringLiteral("mail.example.com");
    s.senderAddress = QStringLiteral("payroll@example.com");
    s.smtpUser = QStringLiteral("payroll");
    s.smtpPassword = QStringLiteral("secret");
    s.smtpPort = QStringLiteral("587");
    s.smtpSecurity = QStringLiteral("Use StartTLS");
    s.loginRequired = QStringLiteral("true");
    s.caFile = QStringLiteral("/srv/quorvel/relay-ca.pem");
    return s;
}

QStringList mailFields(const DispatchSettings& s)
{
    // The eight fields in the order the save test lists them, so one list comparison covers every
    // box.
    return {s.smtpServer, s.senderAddress, s.smtpUser,      s.smtpPassword,
            s.smtpPort,   s.smtpSecurity,  s.loginRequired, s.caFile};
}

// The darkest colour of a box's picture: its text.
QColor textColourOf(const QImage& image)
{
    // Starts at white, and a pixel replaces the darkest so far only when strictly darker; a
    // picture with nothing darker than white gives white.
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = image.pixelColor(x, y);
    return darkest;
}

void retype(QLineEdit* box, const QString& text)
{
    // Selects all and deletes before typing, so the box ends holding exactly the given text.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Acts on the modal dialog once its event loop runs, so that the code under test can call exec().
void whenModal(std::function<void(QWidget*)> act)
{
    // A zero-delay single shot runs once an event loop turns; the exec() that opens the modal
    // dialog starts one, so the action finds that dialog as the active modal widget. It must be
    // queued before the call that opens the dialog, because that call does not return until the
    // dialog closes.
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal != nullptr);
        act(modal);
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->close(); // a failed check must not leave the test waiting on the dialog
    });
}

} // namespace

class TestTconfSmtp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheSettings()
    {
        DispatchSettings s = storedSettings();
        s.smtpSecurity = QStringLiteral("N"); // unset: shown as it is, not as a list item
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        SmtpServerFields* f = dialog.fields();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Mail Server Configuration"));
        QCOMPARE(dialog.btnSave()->text(), QStringLiteral("Save && Close"));
        QCOMPARE(f->edtSmtpAddress()->text(), s.smtpServer);
        QCOMPARE(f->edtEmail()->text(), s.senderAddress);
        QCOMPARE(f->edtUserId()->text(), s.smtpUser);
        QCOMPARE(f->edtPassword()->text(), s.smtpPassword);
        QCOMPARE(f->edtPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(f->edtPort()->text(), s.smtpPort);
        // The unset marker appears as the combo's own text, while its list still holds just three
        // items.
        QCOMPARE(f->cbSSLMode()->currentText(), QStringLiteral("N"));
        QCOMPARE(f->cbSSLMode()->count(), 3);
        QCOMPARE(f->cbSSLMode()->itemText(1), QStringLiteral("Dedicated Port"));
        QCOMPARE(f->edtCaFile()->text(), s.caFile);
        QVERIFY(f->chkLoginRequired()->isChecked());
        QVERIFY(f->edtPassword()->isEnabled());
        // isSave is false until a save during this showing.
        QVERIFY(!dialog.isSave());
    }

    void loginFlagDrivesThePasswordBox_data()
    {
        QTest::addColumn<QString>("loginRequired");
        QTest::addColumn<bool>("ticked");
        // Only the exact lower-case "true" ticks the box; "TRUE" and the unset marker leave it
        // clear, and the password box follows the tick.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("unset") << "N" << false;
        QTest::newRow("other case") << "TRUE" << false;
    }

    void loginFlagDrivesThePasswordBox()
    {
        QFETCH(QString, loginRequired);
        QFETCH(bool, ticked);
        DispatchSettings s = storedSettings();
        s.loginRequired = loginRequired;
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        QCheckBox* box = dialog.fields()->chkLoginRequired();
        QCOMPARE(box->isChecked(), ticked);
        QCOMPARE(dialog.fields()->edtPassword()->isEnabled(), ticked);

        // One click flips the tick, and the password box's enabled state follows at once.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(dialog.fields()->edtPassword()->isEnabled(), !ticked);
    }

    // With login unticked the password box must look unavailable, or the operator clicks it, types, and
    // the password lands in the box that still has the focus; a password shows as "*".
    void passwordBoxLooksAsItWorks()
    {
        const ProgramLook look;
        DispatchSettings s = storedSettings();
        s.loginRequired = QStringLiteral("false");
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* password = dialog.fields()->edtPassword();
        // The six stored characters show as six asterisks.
        QCOMPARE(password->displayText(), QStringLiteral("******"));
        QVERIFY(!password->isEnabled());
        const QImage disabled = password->grab().toImage();

        QTest::mouseClick(dialog.fields()->chkLoginRequired(), Qt::LeftButton);
        QVERIFY(password->isEnabled());
        const QImage enabled = password->grab().toImage();
        // Inside the border, left of the right-aligned text: the box's own background.
        const QPoint inside(4, enabled.height() / 2);
        QVERIFY2(disabled.pixelColor(inside) != enabled.pixelColor(inside),
                 qPrintable(disabled.pixelColor(inside).name()));
        // The text colour must differ as well, taken as the darkest pixel of each picture.
        QVERIFY(textColourOf(disabled) != textColourOf(enabled));
    }

    void passwordTheSettingsCannotKeepIsRefusedOnSave()
    {
        TconfSmtp dialog;
        dialog.load(storedSettings());
        dialog.show();
        QLineEdit* password = dialog.fields()->edtPassword();
        retype(password, QStringLiteral("Pay"));
        // QTest types ASCII only; a key event carries the euro sign as a keyboard layout would.
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac"));
        // sendEvent delivers the key straight to the box, as a real key press would.
        QApplication::sendEvent(password, &euro);
        QTest::keyClicks(password, QStringLiteral("2026"));
        QCOMPARE(password->text(), QStringLiteral("Pay\u20ac2026"));
        QString shown;
        // Queued before the click: it records the message box's text and closes it, so the click
        // on Save can return.
        whenModal([&shown](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            box->close();
        });
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);
        // The refusal names the character by its code point; the dialog stays open, and nothing is
        // copied back.
        QVERIFY2(shown.contains(QLatin1String("U+20AC")), qPrintable(shown));
        QVERIFY(dialog.isVisible());
        DispatchSettings s = storedSettings();
        QVERIFY(!dialog.copyBackTo(s));
        QCOMPARE(s.smtpPassword, storedSettings().smtpPassword);
    }

    void closingWithoutSaveKeepsTheSettings()
    {
        DispatchSettings s = storedSettings();
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        retype(dialog.fields()->edtSmtpAddress(), QStringLiteral("other.example.com"));
        retype(dialog.fields()->edtPort(), QStringLiteral("25"));
        // setChecked still changes the tick without a click; the close box must drop that change
        // along with the typed boxes.
        dialog.fields()->chkLoginRequired()->setChecked(false);
        dialog.close(); // the window's close box

        QVERIFY(!dialog.isSave());
        QVERIFY(!dialog.copyBackTo(s));
        QCOMPARE(mailFields(s), mailFields(storedSettings()));
    }

    // Unticking the login disables the password box, but its text still goes back.
    void saveCopiesEveryBoxBack()
    {
        DispatchSettings s = storedSettings();
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        SmtpServerFields* f = dialog.fields();
        retype(f->edtSmtpAddress(), QStringLiteral("smtp.example.org"));
        retype(f->edtEmail(), QStringLiteral("hr@example.org"));
        retype(f->edtUserId(), QStringLiteral("hr"));
        retype(f->edtPassword(), QStringLiteral("n3w"));
        retype(f->edtPort(), QStringLiteral("port 25")); // not checked here; the transport meets it
        // Index 1 is "Dedicated Port", the text then saved as smtpSecurity.
        f->cbSSLMode()->setCurrentIndex(1);
        retype(f->edtCaFile(), QStringLiteral("relay.pem")); // as typed; a send meets a wrong path
        // Unticking the login is saved as the text "false", the same form that load reads.
        QTest::mouseClick(f->chkLoginRequired(), Qt::LeftButton);
        QVERIFY(!f->edtPassword()->isEnabled());
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(dialog.isSave());
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(mailFields(s), QStringList({"smtp.example.org", "hr@example.org", "hr", "n3w", "port 25",
                                             "Dedicated Port", "false", "relay.pem"}));
    }

    // The certificate row sits under the other boxes, labelled, its box aligned with theirs; "..." picks
    // the file, and cancelling the chooser keeps what the box held. An emptied box means none.
    void certificateFileIsChosenOrCleared()
    {
        QTemporaryDir dir;
        // A real file in a temporary folder, so the chooser has a file to select; only its
        // existence matters.
        const QString chosen = dir.filePath(QStringLiteral("company-relay.pem"));
        QFile pem(chosen);
        QVERIFY(pem.open(QIODevice::WriteOnly));
        pem.write("-----BEGIN CERTIFICATE-----\n");
        pem.close();

        DispatchSettings s = storedSettings();
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SmtpServerFields* f = dialog.fields();
        auto* form = qobject_cast<QFormLayout*>(f->layout());
        QVERIFY(form != nullptr);
        // The certificate row is the form's last row, and its field is a layout holding both the
        // box and the browse button.
        const int row = form->rowCount() - 1;
        QLayout* field = form->itemAt(row, QFormLayout::FieldRole)->layout();
        QVERIFY(field != nullptr);
        QVERIFY(field->indexOf(f->edtCaFile()) >= 0 && field->indexOf(f->btnBrowseCaFile()) >= 0);
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("Server Certificate"));
        // Same x in the panel's coordinates as the port box, so the certificate box lines up with
        // the column above it.
        QCOMPARE(f->edtCaFile()->mapTo(f, QPoint()).x(), f->edtPort()->mapTo(f, QPoint()).x());
        QCOMPARE(f->btnBrowseCaFile()->text(), QStringLiteral("..."));

        // The first chooser is rejected, so the box must still hold the stored path.
        whenModal([](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser != nullptr);
            // The chooser's first name filter must offer .pem files.
            QVERIFY(chooser->nameFilters().constFirst().contains(QStringLiteral("*.pem")));
            chooser->reject();
        });
        QTest::mouseClick(f->btnBrowseCaFile(), Qt::LeftButton);
        QCOMPARE(f->edtCaFile()->text(), s.caFile);

        whenModal([chosen](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser != nullptr);
            chooser->selectFile(chosen);
            // accept is called through QDialog after selectFile, so the chooser returns the chosen
            // file.
            static_cast<QDialog*>(chooser)->accept();
        });
        QTest::mouseClick(f->btnBrowseCaFile(), Qt::LeftButton);
        QCOMPARE(f->edtCaFile()->text(), chosen);
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.caFile, chosen);

        // Loading the saved settings again shows the chosen path; clearing the box and saving
        // stores an empty string.
        dialog.load(s);
        dialog.show();
        f->edtCaFile()->clear();
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.caFile, QString());
    }

    // A mode typed by hand is stored as typed: no completion from the list may change it.
    void sslModeAcceptsTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("unset marker") << "N";
        QTest::newRow("prefix of an item") << "Use";
        QTest::newRow("other case of an item") << "none";
        QTest::newRow("free text") << "Implicit TLS";
    }

    void sslModeAcceptsTypedText()
    {
        QFETCH(QString, typed);
        DispatchSettings s = storedSettings();
        TconfSmtp dialog;
        dialog.load(s);
        dialog.show();
        // Completion only runs in the active window, where the operator types.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit* edit = dialog.fields()->cbSSLMode()->lineEdit();
        QVERIFY(edit != nullptr);
        edit->setFocus();
        retype(edit, typed);
        // Tab moves the focus away, the point where a completion from the list would replace the
        // typed text.
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.smtpSecurity, typed);
        // The typed text is not added to the list, which still holds three items.
        QCOMPARE(dialog.fields()->cbSSLMode()->count(), 3);
    }

    void eachShowingStartsUnsaved()
    {
        TconfSmtp dialog;
        dialog.load(storedSettings());
        dialog.show();
        // show clears the saved flag, so the second showing reports unsaved until it saves again.
        dialog.saveAndClose();
        QVERIFY(dialog.isSave());
        dialog.show();
        QVERIFY(!dialog.isSave());
        dialog.close();
    }

    void commandRefreshesTheServerPanelAfterSave()
    {
        DispatchSettings s = storedSettings();
        QStringList panel;
        // Clears the address and saves from inside the dialog that runMailServerSetup opens.
        whenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TconfSmtp*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->fields()->edtSmtpAddress()->clear();
            QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
        });
        // runMailServerSetup returns true after a save, and its callback receives each text the
        // panel shows.
        QVERIFY(runMailServerSetup(nullptr, s, [&](const QString& text) { panel << text; }));

        // An empty address hands the next send to Exchange; the panel says so by showing none.
        QCOMPARE(s.smtpServer, QString());
        // The panel shows "Server:" followed by the address, which is empty here.
        QCOMPARE(panel, QStringList({"Server:"}));
    }

    void commandRefreshesTheServerPanelAfterClose()
    {
        DispatchSettings s = storedSettings();
        QStringList panel;
        whenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TconfSmtp*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->fields()->edtSmtpAddress()->setText(QStringLiteral("ignored.example.com"));
            dialog->close();
        });
        // After the close box the command returns false and leaves every field as stored, yet
        // still refreshes the panel with the stored address.
        QVERIFY(!runMailServerSetup(nullptr, s, [&](const QString& text) { panel << text; }));

        QCOMPARE(mailFields(s), mailFields(storedSettings()));
        QCOMPARE(panel, QStringList({"Server:mail.example.com"}));
    }
};

QTEST_MAIN(TestTconfSmtp)
#include "tst_TconfSmtp.moc"
