#pragma once

#include "settings/DispatchSettings.h"

#include <QString>
#include <memory>
#include <optional>

class QInputDialog;
class QWidget;

namespace quorvel::settings::ui {

// The dispatch window's two one-line input boxes, built ready to show so that they can be driven
// without a modal loop. InputBoxRules says what their answers do.

// "SMTP Server" / "Enter your company SMTP Server", holding the current smtpServer.
std::unique_ptr<QInputDialog> createSmtpServerInputBox(QWidget* parent, const DispatchSettings& settings);

// "Temporary directory" / "Enter a dir for processing files : ", holding the current tempDir.
std::unique_ptr<QInputDialog> createTempDirInputBox(QWidget* parent, const DispatchSettings& settings);

// The entered text when the box was accepted with OK; nothing when it was cancelled.
std::optional<QString> inputBoxAnswer(const QInputDialog& box);

} // namespace quorvel::settings::ui
