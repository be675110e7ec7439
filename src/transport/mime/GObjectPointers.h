#pragma once

// Owners for GLib objects and memory (GMime, libgsf). Only for .cpp files, included before any Qt
// header: GLib's headers use names that Qt's keyword macros redefine.
#include <glib-object.h>
#include <memory>

namespace quorvel::transport {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString8 = std::unique_ptr<char, GFree>;

} // namespace quorvel::transport
