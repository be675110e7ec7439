// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mime/GMimeLibrary.h"

namespace quorvel::transport {

void GMimeLibrary::ensureInitialised()
{
    // A function-local static is initialised exactly once even when threads race to it. GMime stays set
    // up until the process ends: its tables are shared by every reader and writer.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

} // namespace quorvel::transport
