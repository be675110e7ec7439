#pragma once

#include "settings/DispatchSettings.h"

#include <QString>
#include <optional>

namespace quorvel::settings {

// What the two input boxes of the dispatch window ("SMTP/MAPI Server Account" and "Temporary
// Directory") do with their answer. An absent answer means the box was cancelled.

// The entered address replaces smtpServer, even when empty (which selects the Exchange transport).
void applySmtpServerInput(DispatchSettings& settings, const std::optional<QString>& entered);

// The entered folder replaces tempDir; a cancelled box keeps it. When the result is empty the folder
// falls back to the default settings folder, because every run needs somewhere to put its work files.
void applyTempDirInput(DispatchSettings& settings, const std::optional<QString>& entered);

// The folder a typed tempDir stands for: the text, or the default settings folder when it is empty.
QString tempDirFromText(const QString& text);

} // namespace quorvel::settings
