// Feeds arbitrary bytes to the Outlook message file reader. Besides crashes, hangs, sanitizer reports and
// huge allocations, it stops when a file is refused with any code but MAPI_E_CORRUPT_DATA, or when what was
// read does not come back the same after writing it out and reading it again.
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <glib.h>

using namespace quorvel::transport::mapi;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

// libgsf 1.14.50 loses directory entries it rejects while reading a damaged directory (they are
// allocated under gsf_infile_msole_new and never linked into the tree it frees). That is the library's
// leak, not the reader's: the objects this code holds are all released by their owners, so only leaks
// from inside that one call are passed over. GLib is built without frame pointers, so the allocation's
// stack reaches that call only with the slow unwinder.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:gsf_infile_msole_new\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libgsf reports the damage it meets as GLib criticals; the reader's own errors say it better.
    g_log_set_default_handler(discard, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MapiMessage message;
    try {
        message = OutlookMsgFile::read(bytes);
    } catch (const MapiError& error) {
        require(error.code() == MAPI_E_CORRUPT_DATA);
        require(!error.text().isEmpty());
        return 0;
    }
    require(OutlookMsgFile::read(OutlookMsgFile::toBytes(message)) == message);
    return 0;
}
