/*
 * Opens a local file by turning its path into a file URL for QDesktopServices and returning that
 * call's result.
 */
#include "dispatch/ui/DesktopFileOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace quorvel::dispatch::ui {

bool DesktopFileOpener::open(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quorvel::dispatch::ui
