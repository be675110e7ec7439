#pragma once

#include <QString>

namespace quorvel::dispatch {

// Opens a file with the desktop's default application for its type, in a normal window, without waiting
// for that application. Tests put a recorder in its place so that nothing is launched.
class PreviewFileOpener {
public:
    virtual ~PreviewFileOpener() = default;
    // False when no application could be asked to open the file.
    virtual bool open(const QString& path) = 0;
};

} // namespace quorvel::dispatch
