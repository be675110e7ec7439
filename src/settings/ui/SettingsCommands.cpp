/*
 * Each command builds its dialog on the stack, loads the current values into it, shows it modally
 * and then lets the dialog's copyBackTo decide whether the fields change. The two server commands
 * are wrapped so that the status bar panel is rewritten from the settings once the command ends,
 * whether it returns or throws.
 */
#include "settings/ui/SettingsCommands.h"

#include "settings/InputBoxRules.h"
#include "settings/MailServerForm.h"
#include "settings/ui/SettingsInputBoxes.h"
#include "settings/ui/TFormFileSetting.h"
#include "settings/ui/TFormMailMessage.h"
#include "settings/ui/TFormNoteSetup.h"
#include "settings/ui/TFormPasswordMessage.h"
#include "settings/ui/TconfSmtp.h"

#include <QInputDialog>

namespace quorvel::settings::ui {

namespace {

// Runs the command and then shows the server address, also when the command ends by an error, so that
// the panel never shows an address other than the one in use.
template <typename Command>
auto withServerPanelRefresh(DispatchSettings& settings, const ServerPanelSetter& showServerPanel,
                            Command command)
{
    try {
        // The result is taken first, so the panel shows any change copyBackTo has just made.
        auto result = command();
        showServerPanel(serverPanelText(settings));
        return result;
    } catch (...) {
        // The panel is refreshed, then the same exception is rethrown unchanged to the caller.
        showServerPanel(serverPanelText(settings));
        throw;
    }
}

} // namespace

bool runMailServerSetup(QWidget* parent, DispatchSettings& settings, const ServerPanelSetter& showServerPanel)
{
    return withServerPanelRefresh(settings, showServerPanel, [&] {
        TconfSmtp dialog(parent);
        dialog.load(settings);
        dialog.exec();
        // copyBackTo runs however exec ended; the dialog's own state decides whether anything is
        // saved.
        return dialog.copyBackTo(settings);
    });
}

void runSmtpServerAccount(QWidget* parent, DispatchSettings& settings,
                          const ServerPanelSetter& showServerPanel)
{
    withServerPanelRefresh(settings, showServerPanel, [&] {
        const auto box = createSmtpServerInputBox(parent, settings);
        box->exec();
        // A cancelled box gives no answer, and applySmtpServerInput receives that as nothing.
        applySmtpServerInput(settings, inputBoxAnswer(*box));
        // The lambda returns a value only because withServerPanelRefresh passes the command's
        // result through; this function discards it.
        return true;
    });
}

bool runLotusNoteSetup(QWidget* parent, DispatchSettings& settings, Operator& op)
{
    TFormNoteSetup dialog(parent, op);
    dialog.load(settings);
    dialog.exec();
    return dialog.copyBackTo(settings);
}

bool runEditMailMessage(QWidget* parent, QString& subjectTemplate, QStringList& vMsg)
{
    TFormMailMessage dialog(parent);
    dialog.load(subjectTemplate, vMsg);
    dialog.exec();
    return dialog.copyBackTo(subjectTemplate, vMsg);
}

bool runEditPasswordMessage(QWidget* parent, QStringList& vMsgPassword)
{
    TFormPasswordMessage dialog(parent);
    dialog.load(vMsgPassword);
    dialog.exec();
    return dialog.copyBackTo(vMsgPassword);
}

bool runPayslipFileType(QWidget* parent, DispatchSettings& settings)
{
    TFormFileSetting dialog(parent);
    dialog.load(settings);
    dialog.exec();
    return dialog.copyBackTo(settings);
}

void runTemporaryDirectory(QWidget* parent, DispatchSettings& settings)
{
    const auto box = createTempDirInputBox(parent, settings);
    box->exec();
    // Unlike the server account box, this box is not wrapped in the server panel refresh.
    applyTempDirInput(settings, inputBoxAnswer(*box));
}

} // namespace quorvel::settings::ui
