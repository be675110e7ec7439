#pragma once

#include "settings/DispatchSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace quorvel {
class Operator;
}

namespace quorvel::settings::ui {

// The dispatch window's settings commands. Each makes a fresh dialog, shows it modally and changes the
// given fields only when the operator saved; the fields reach the files when the dispatch window closes.
// Those returning bool say whether anything was saved.

// Sets the dispatch window's server panel (status bar panel 3) to the text given.
using ServerPanelSetter = std::function<void(const QString& text)>;

// "Mail Server Setting". The server panel is refreshed however the dialog ends, even by an error.
bool runMailServerSetup(QWidget* parent, DispatchSettings& settings,
                        const ServerPanelSetter& showServerPanel);

// "SMTP/MAPI Server Account" (a hidden menu entry). The server panel is refreshed in every case.
void runSmtpServerAccount(QWidget* parent, DispatchSettings& settings,
                          const ServerPanelSetter& showServerPanel);

// "Lotus Note" -> "Setting" (a hidden menu entry). A password mismatch is reported through the operator.
bool runLotusNoteSetup(QWidget* parent, DispatchSettings& settings, Operator& op);

// "Edit Mail Message": the subject template (settings.subjectTemplate) and the body template lines.
bool runEditMailMessage(QWidget* parent, QString& subjectTemplate, QStringList& vMsg);

// "Edit Password File Message": the password notice template lines.
bool runEditPasswordMessage(QWidget* parent, QStringList& vMsgPassword);

// "Payslip File Type": encryptedPDF, PdfFormat and fileType.
bool runPayslipFileType(QWidget* parent, DispatchSettings& settings);

// "Temporary Directory" (a hidden menu entry): tempDir, the default settings folder when left empty.
void runTemporaryDirectory(QWidget* parent, DispatchSettings& settings);

} // namespace quorvel::settings::ui
