/*
 * Applies the answers of the dispatch window's two input boxes to the settings; a cancelled server
 * box leaves the server unchanged.
 */
#include "settings/InputBoxRules.h"

#include "settings/SettingsFolder.h"

namespace quorvel::settings {

void applySmtpServerInput(DispatchSettings& settings, const std::optional<QString>& entered)
{
    if (entered)
        settings.smtpServer = *entered;
}

void applyTempDirInput(DispatchSettings& settings, const std::optional<QString>& entered)
{
    // A cancelled box sends the current tempDir through tempDirFromText, so an empty stored folder
    // still becomes the default.
    settings.tempDir = tempDirFromText(entered.value_or(settings.tempDir));
}

QString tempDirFromText(const QString& text)
{
    // Only an empty text is replaced; a text of blanks is kept as it is.
    return text.isEmpty() ? SettingsFolder::defaultPath() : text;
}

} // namespace quorvel::settings
