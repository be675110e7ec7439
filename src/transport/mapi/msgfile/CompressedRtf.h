#pragma once

#include <QByteArray>

namespace quorvel::transport::mapi {

// The compressed form of an RTF body (PR_RTF_COMPRESSED): a 16-byte header (sizes, form, CRC) followed
// by either the RTF as it stands ("MELA") or an LZ77 stream against a 4 KiB dictionary that starts out
// holding common RTF words ("LZFu").
class CompressedRtf {
public:
    // The RTF held in stream. Throws MapiError MAPI_E_CORRUPT_DATA when the header's sizes or form are
    // wrong, the CRC does not match, the data ends early, a reference points at bytes never written, or
    // the output would grow past the header's raw size.
    static QByteArray decompress(const QByteArray& stream);

    // rtf as an "LZFu" stream that decompress() turns back into exactly rtf.
    static QByteArray compress(const QByteArray& rtf);

    // rtf stored without compression ("MELA"), as some stores keep it and as a body read from a MIME
    // part is kept until a file needs it compressed.
    static QByteArray storeUncompressed(const QByteArray& rtf);
    // stream compressed ("LZFu") when it is stored without compression, else as it is (a damaged stream
    // too: it is kept as it came).
    static QByteArray compressStored(const QByteArray& stream);

    // The CRC-32 variant the header carries: the common polynomial, started at 0, not inverted at the end.
    static quint32 crc(const char* data, qsizetype size);
};

} // namespace quorvel::transport::mapi
