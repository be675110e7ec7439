// Feeds arbitrary bytes to the compressed-RTF reader. Besides crashes, hangs and sanitizer reports, it
// stops when a stream is accepted whose output is not the size its header announces, and when the
// compressor's output for the same bytes does not decompress back to them.
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/CompressedRtf.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using quorvel::transport::mapi::CompressedRtf;
using quorvel::transport::mapi::MapiError;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray rtf = CompressedRtf::decompress(input);
        const quint32 rawSize = quint32(uchar(input[4])) | quint32(uchar(input[5])) << 8 |
                                quint32(uchar(input[6])) << 16 | quint32(uchar(input[7])) << 24;
        require(quint32(rtf.size()) == rawSize);
    } catch (const MapiError&) {
    }
    require(CompressedRtf::decompress(CompressedRtf::compress(input)) == input);
    return 0;
}
