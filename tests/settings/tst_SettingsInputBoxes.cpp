/*
 * Checks the dialogs that edit the SMTP server and the temporary folder. The create functions
 * build a QInputDialog with a fixed title and label, filled in with the current setting.
 * inputBoxAnswer turns the closed box into its text, or into no value on cancel. The apply
 * functions then write that answer back into DispatchSettings. runSmtpServerAccount runs the whole
 * round as a modal dialog and reports the result through a panel callback.
 */
#include "settings/DispatchSettings.h"
#include "settings/InputBoxRules.h"
#include "settings/SettingsFolder.h"
#include "settings/ui/SettingsCommands.h"
#include "settings/ui/SettingsInputBoxes.h"

#include <QApplication>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <optional>

using quorvel::settings::applySmtpServerInput;
using quorvel::settings::applyTempDirInput;
using quorvel::settings::DispatchSettings;
using quorvel::settings::SettingsFolder;
using quorvel::settings::ui::createSmtpServerInputBox;
using quorvel::settings::ui::createTempDirInputBox;
using quorvel::settings::ui::inputBoxAnswer;
using quorvel::settings::ui::runSmtpServerAccount;

// QTest columns need a registered metatype, so std::optional<QString> can only be a column after
// this declaration.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Answers the box the way the operator would: OK with the given text, or cancel for none.
std::optional<QString> answer(QInputDialog& box, const std::optional<QString>& text)
{
    box.show();
    if (text) {
        box.setTextValue(*text);
        box.accept();
    } else {
        box.reject();
    }
    // Reads the box after accept or reject has closed it, so the answer follows the button and not
    // just the text.
    return inputBoxAnswer(box);
}

} // namespace

class TestSettingsInputBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smtpServerBox_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("smtpip");
        QTest::newRow("ok") << std::optional<QString>(QStringLiteral("smtp.example.org"))
                            << "smtp.example.org";
        // Accepting an empty text clears the server: unlike the temporary folder, this setting has
        // no fallback.
        QTest::newRow("ok with nothing") << std::optional<QString>(QString()) << "";
        // Cancel gives no value, so the server keeps its earlier value.
        QTest::newRow("cancel") << std::optional<QString>() << "mail.example.com";
    }

    void smtpServerBox()
    {
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, smtpip);
        DispatchSettings s;
        s.smtpServer = QStringLiteral("mail.example.com");
        const auto box = createSmtpServerInputBox(nullptr, s);
        QCOMPARE(box->windowTitle(), QStringLiteral("SMTP Server"));
        QCOMPARE(box->labelText(), QStringLiteral("Enter your company SMTP Server"));
        // The box opens with the current server already filled in.
        QCOMPARE(box->textValue(), QStringLiteral("mail.example.com"));

        applySmtpServerInput(s, answer(*box, typed));
        QCOMPARE(s.smtpServer, smtpip);
    }

    // An empty answer, or a cancel that keeps an empty folder, falls back to the default folder.
    void tempDirBox_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QString>("tempDir");
        // Rows compare against defaultPath, so the fallback follows whatever folder SettingsFolder
        // picks.
        const QString fallback = SettingsFolder::defaultPath();
        QTest::newRow("ok") << "/srv/q" << std::optional<QString>(QStringLiteral("/var/tmp/q"))
                            << "/var/tmp/q";
        QTest::newRow("ok with nothing") << "/srv/q" << std::optional<QString>(QString()) << fallback;
        // Cancel keeps a non-empty folder as it is, while the next row shows that an empty folder
        // still gets the fallback.
        QTest::newRow("cancel") << "/srv/q" << std::optional<QString>() << "/srv/q";
        QTest::newRow("cancel on empty") << "" << std::optional<QString>() << fallback;
    }

    void tempDirBox()
    {
        QFETCH(QString, current);
        QFETCH(std::optional<QString>, typed);
        QFETCH(QString, tempDir);
        DispatchSettings s;
        s.tempDir = current;
        const auto box = createTempDirInputBox(nullptr, s);
        QCOMPARE(box->windowTitle(), QStringLiteral("Temporary directory"));
        QCOMPARE(box->labelText(), QStringLiteral("Enter a dir for processing files : "));
        QCOMPARE(box->textValue(), current);

        applyTempDirInput(s, answer(*box, typed));
        QCOMPARE(s.tempDir, tempDir);
    }

    void serverAccountCommandRefreshesThePanel()
    {
        DispatchSettings s;
        s.smtpServer = QStringLiteral("mail.example.com");
        QStringList panel;
        // A zero timeout fires only once runSmtpServerAccount has entered the modal dialog's own
        // event loop. The box it finds is the active modal widget, and rejecting it lets the call
        // return.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            box->reject();
        });
        // After a cancel the server is unchanged, and the callback still gets exactly one
        // "Server:" line with the current value.
        runSmtpServerAccount(nullptr, s, [&](const QString& text) { panel << text; });
        QCOMPARE(s.smtpServer, QStringLiteral("mail.example.com"));
        QCOMPARE(panel, QStringList({"Server:mail.example.com"}));
    }
};

// Uses a full QApplication, because the tests show real dialogs.
QTEST_MAIN(TestSettingsInputBoxes)
#include "tst_SettingsInputBoxes.moc"
