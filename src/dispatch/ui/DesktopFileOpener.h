#pragma once

#include "dispatch/reports/PreviewFileOpener.h"

namespace quorvel::dispatch::ui {

// Hands the file to the desktop, which opens it with the application associated with its type.
class DesktopFileOpener : public PreviewFileOpener {
public:
    bool open(const QString& path) override;
};

} // namespace quorvel::dispatch::ui
