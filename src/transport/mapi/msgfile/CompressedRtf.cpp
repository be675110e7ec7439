/*
 * Reads and writes the compressed RTF property. decompress() checks the 16-byte header and either
 * returns a stored body directly, or verifies the CRC and expands the LZ77 runs in
 * decompressRuns(). compress() runs the anonymous Compressor over the body and prepends a header
 * whose CRC covers only the compressed data. Both directions share one 4096-byte ring dictionary:
 * kInitialDictionary is seeded into slots 0 to 206 and writing starts at slot 207, so a
 * reference's slot number means the same to writer and reader. compressStored() ties the two
 * together, re-encoding a stored body and leaving anything else as it came.
 */
#include "transport/mapi/msgfile/CompressedRtf.h"

#include "transport/mapi/MapiError.h"

#include <QList>
#include <algorithm>
#include <array>
#include <memory>

namespace quorvel::transport::mapi {

namespace {

constexpr quint32 kCompressedMagic = 0x75465A4C;   // "LZFu"
constexpr quint32 kUncompressedMagic = 0x414C454D; // "MELA"
// The header is four little-endian words: compressed size, raw size, form and CRC.
constexpr qsizetype kHeaderSize = 16;
constexpr int kDictionarySize = 4096;
// A reference word holds a 12-bit slot and a 4-bit length field, so lengths run from 2 (field 0)
// to 17 (field 15).
constexpr int kMaxMatch = 17; // 4 bits of length, stored as length - 2
constexpr int kMinMatch = 2;

// Both ends start from this dictionary; its 207 bytes are part of the format.
constexpr char kInitialDictionary[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr int kInitialSize = sizeof(kInitialDictionary) - 1;
static_assert(kInitialSize == 207);

// Every kind of damage found while reading ends here, so callers see one error code with a message
// naming the compressed RTF body.
[[noreturn]] void corrupt(const QString& what)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Compressed RTF");
    info.text = QStringLiteral("The RTF body is damaged: %1").arg(what);
    throw MapiError(MAPI_E_CORRUPT_DATA, info);
}

// Reads four bytes at `at`, low byte first, with no bounds check; decompress() and
// compressStored() check for a full header before calling it.
quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void appendLe32(QByteArray& bytes, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// Built once on first use; entry n is byte n run through eight shifts of the reflected polynomial
// 0xEDB88320.
const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// contents is the data after the header and rawSize the length the header promises; the result is
// exactly rawSize bytes, or the call throws.
QByteArray decompressRuns(const QByteArray& contents, quint32 rawSize)
{
    std::array<uchar, kDictionarySize> dictionary{};
    std::copy_n(kInitialDictionary, kInitialSize, dictionary.begin());
    // The next slot to write: the k-th output byte lands at slot (207 + k) % 4096, the same slot
    // the compressor assigns to it.
    int writePosition = kInitialSize;
    // Bytes of the dictionary written so far; a reference into the rest would read bytes no writer put
    // there.
    int filled = kInitialSize;

    QByteArray out;
    // A run of 17 input bytes yields at most 8 * 17 output bytes; never trust rawSize alone for memory.
    out.reserve(qsizetype(std::min<quint64>(rawSize, quint64(contents.size()) * 8 + 16)));
    const auto* in = reinterpret_cast<const uchar*>(contents.constData());
    const qsizetype size = contents.size();
    qsizetype pos = 0;

    // Every output byte, literal or copied, also goes into the dictionary, so a later reference
    // can name bytes that a copy produced; the rawSize check stops a stream from growing past its
    // header.
    auto put = [&](uchar byte) {
        if (quint64(out.size()) >= rawSize)
            corrupt(QStringLiteral("it holds more than the %1 bytes its header announces").arg(rawSize));
        out.append(char(byte));
        dictionary[writePosition] = byte;
        writePosition = (writePosition + 1) % kDictionarySize;
        // Capped at 4096 because once the ring has wrapped, every slot holds a written byte.
        filled = std::min(filled + 1, kDictionarySize);
    };

    while (pos < size) {
        // Each control byte governs up to eight tokens, low bit first: a 0 bit is one literal
        // byte, a 1 bit a two-byte big-endian reference.
        const uchar control = in[pos++];
        for (int bit = 0; bit < 8; ++bit) {
            // The last run may hold fewer than eight tokens, so running out of input in the middle
            // of a run ends the loop instead of failing.
            if (pos >= size)
                break;
            if (!(control & (1u << bit))) {
                put(in[pos++]);
                continue;
            }
            if (pos + 1 >= size)
                corrupt(QStringLiteral("a dictionary reference is cut off"));
            // Example: bytes 0x12 0x34 give the word 0x1234, slot 0x123 (291) and length 4 + 2 =
            // 6.
            const int word = in[pos] << 8 | in[pos + 1];
            pos += 2;
            const int offset = word >> 4;
            const int length = (word & 0xF) + kMinMatch;
            // A reference to the slot the next byte would go to is the end marker. A real match
            // never names that slot, because the writer's matches all lie fewer than 4096
            // positions back.
            if (offset == writePosition) {
                if (quint64(out.size()) != rawSize)
                    corrupt(QStringLiteral("it ends after %1 of %2 bytes").arg(out.size()).arg(rawSize));
                return out;
            }
            // Copying one byte at a time lets a match overlap its own output. With offset one slot
            // behind writePosition and length 5, each byte read was written by the step before, so
            // one byte is repeated five times.
            for (int i = 0; i < length; ++i) {
                const int from = (offset + i) % kDictionarySize;
                if (from >= filled)
                    corrupt(QStringLiteral("a reference points past the bytes written so far"));
                put(dictionary[from]);
            }
        }
    }
    // Some writers leave out the closing reference once every byte is out.
    if (quint64(out.size()) != rawSize)
        corrupt(QStringLiteral("it ends after %1 of %2 bytes").arg(out.size()).arg(rawSize));
    return out;
}

// LZ77 over the dictionary's bytes followed by the input (the "stream"): position k of the stream lands at
// dictionary slot k % 4096, so a match at stream position k seen from position s is a reference to slot
// k % 4096, valid while the slot still holds it (s - k < 4096). Overlapping matches copy as they do in
// the decompressor.
class Compressor {
public:
    // m_stream is the seed dictionary followed by the body, so stream position k (body byte k -
    // 207) maps to slot k % 4096, matching the decompressor's writePosition.
    explicit Compressor(const QByteArray& rtf)
    {
        m_stream.reserve(kInitialSize + rtf.size());
        m_stream.append(kInitialDictionary, kInitialSize);
        m_stream.append(rtf);
        // -1 marks an empty chain head and an unlinked slot.
        m_head.fill(-1);
        m_previous.fill(-1);
    }

    QByteArray run()
    {
        const qsizetype end = m_stream.size();
        // Coding starts at the first body byte; the seeded bytes serve only as match sources.
        qsizetype s = kInitialSize;
        while (s < end) {
            insertBefore(s);
            const auto [offset, length] = longestMatch(s);
            // Anything shorter goes out as a literal, since the format cannot express a length
            // below 2.
            if (length >= kMinMatch) {
                token(true, quint16(offset << 4 | (length - kMinMatch)));
                s += length;
            } else {
                token(false, uchar(m_stream[s]));
                ++s;
            }
        }
        // The closing reference names the slot the next byte would go to.
        token(true, quint16((s % kDictionarySize) << 4));
        // Writes the final, possibly partial run; its unused control bits stay 0, and the decoder
        // stops at the end of input.
        flush();
        return m_out;
    }

private:
    // Bounds how many earlier positions sharing the first two bytes each search tries, trading
    // compression for time on repetitive input.
    static constexpr int kChainLimit = 256;

    // The exact two bytes at k, not a hash, which is why m_head has 65536 heads; requires k + 1 to
    // be within the stream.
    int key(qsizetype k) const { return uchar(m_stream[k]) << 8 | uchar(m_stream[k + 1]); }

    // Adds every stream position before s to the chains: those are the ones a reference may name.
    void insertBefore(qsizetype s)
    {
        // m_inserted only grows, so each position is linked once; the key of position s - 1 reads
        // byte s, which exists while s < end.
        for (; m_inserted < s; ++m_inserted) {
            const int h = key(m_inserted);
            // m_previous is indexed by slot, so the link of a position 4096 or more back is
            // overwritten here, just as the ring forgets that byte.
            m_previous[m_inserted % kDictionarySize] = m_head[h];
            m_head[h] = m_inserted;
        }
    }

    std::pair<int, int> longestMatch(qsizetype s) const
    {
        const qsizetype end = m_stream.size();
        // Fewer than two bytes left cannot form a minimum match, and key(s) would read past the
        // end.
        if (s + 1 >= end)
            return {0, 0};
        // The length is capped at 17 and at the bytes remaining. The comparison may run past s
        // into bytes the match itself covers, which the decompressor reproduces by copying byte by
        // byte.
        const qsizetype limit = std::min<qsizetype>(kMaxMatch, end - s);
        int bestLength = 0;
        int bestOffset = 0;
        qsizetype candidate = m_head[key(s)];
        for (int steps = 0; candidate >= 0 && steps < kChainLimit; ++steps) {
            // A candidate 4096 or more back has had its slot overwritten; chains run newest first,
            // so every later entry is older still.
            if (candidate >= s || s - candidate >= kDictionarySize)
                break;
            qsizetype length = 0;
            while (length < limit && m_stream[candidate + length] == m_stream[s + length])
                ++length;
            // On a tie the older position wins, as in the format's documented examples.
            if (length >= bestLength && length >= kMinMatch) {
                bestLength = int(length);
                bestOffset = int(candidate % kDictionarySize);
            }
            const qsizetype next = m_previous[candidate % kDictionarySize];
            // A slot reused by a newer position can link to one that is not older than candidate;
            // walking only to strictly older positions keeps the loop moving backward and finite.
            if (next >= candidate)
                break;
            candidate = next;
        }
        return {bestOffset, bestLength};
    }

    void token(bool reference, quint16 value)
    {
        // Flushing just before the ninth token means a run is written only when it is full, or at
        // the end by run().
        if (m_count == 8)
            flush();
        if (reference) {
            // A reference sets bit m_count of the control byte and goes out high byte first, the
            // order the decompressor reads.
            m_control |= uchar(1u << m_count);
            m_run.append(char(value >> 8));
            m_run.append(char(value & 0xFF));
        } else {
            m_run.append(char(value));
        }
        ++m_count;
    }

    void flush()
    {
        if (m_count == 0)
            return;
        m_out.append(char(m_control));
        m_out.append(m_run);
        m_run.clear();
        m_control = 0;
        m_count = 0;
    }

    QByteArray m_stream;
    // m_head maps a two-byte key to the newest stream position that has it; m_previous links each
    // position's slot to the next older position with the same key.
    std::array<qsizetype, 65536> m_head{};
    std::array<qsizetype, kDictionarySize> m_previous{};
    // The first stream position not yet linked into the chains.
    qsizetype m_inserted = 0;
    QByteArray m_out;
    // Collects the current run's token bytes until flush() writes the control byte ahead of them.
    QByteArray m_run;
    uchar m_control = 0;
    int m_count = 0;
};

} // namespace

quint32 CompressedRtf::crc(const char* data, qsizetype size)
{
    const auto& table = crcTable();
    quint32 value = 0;
    for (qsizetype i = 0; i < size; ++i)
        value = table[(value ^ uchar(data[i])) & 0xFF] ^ (value >> 8);
    return value;
}

QByteArray CompressedRtf::decompress(const QByteArray& stream)
{
    if (stream.size() < kHeaderSize)
        corrupt(QStringLiteral("its header is cut off (%1 bytes)").arg(stream.size()));
    // Example header: 100 bytes of compressed data carry compressedSize 112 and need a stream of
    // at least 116 bytes; bytes past that are ignored.
    const quint32 compressedSize = readLe32(stream, 0);
    const quint32 rawSize = readLe32(stream, 4);
    const quint32 magic = readLe32(stream, 8);
    const quint32 storedCrc = readLe32(stream, 12);
    // COMPSIZE counts the 12 header bytes after itself; a store may pad the property, never shorten it.
    if (compressedSize < kHeaderSize - 4 || quint64(compressedSize) + 4 > quint64(stream.size()))
        corrupt(QStringLiteral("its header gives %1 bytes of data, the property holds %2")
                    .arg(compressedSize)
                    .arg(stream.size() - 4));
    // Takes exactly the announced data and drops any padding after it.
    const QByteArray contents = stream.mid(kHeaderSize, qsizetype(compressedSize) - (kHeaderSize - 4));

    // A stored body's CRC is not checked; rawSize may be smaller than the data, and the tail past
    // it is dropped.
    if (magic == kUncompressedMagic) {
        if (quint64(rawSize) > quint64(contents.size()))
            corrupt(QStringLiteral("it holds %1 of %2 bytes").arg(contents.size()).arg(rawSize));
        return contents.left(qsizetype(rawSize));
    }
    if (magic != kCompressedMagic)
        corrupt(QStringLiteral("unknown form 0x%1").arg(magic, 8, 16, QLatin1Char('0')));
    // The CRC covers the compressed data only, not the header.
    const quint32 actualCrc = crc(contents.constData(), contents.size());
    if (actualCrc != storedCrc)
        corrupt(QStringLiteral("CRC 0x%1 does not match the stored 0x%2")
                    .arg(actualCrc, 8, 16, QLatin1Char('0'))
                    .arg(storedCrc, 8, 16, QLatin1Char('0')));
    return decompressRuns(contents, rawSize);
}

// The header's raw size is rtf's size and the stream ends with the end marker, so decompress()
// accepts the result and gives back rtf.
QByteArray CompressedRtf::compress(const QByteArray& rtf)
{
    // The compressor's tables are large; keep them off the stack.
    auto compressor = std::make_unique<Compressor>(rtf);
    const QByteArray contents = compressor->run();
    QByteArray out;
    out.reserve(kHeaderSize + contents.size());
    // The compressed size counts the 12 header bytes after this word plus the data.
    appendLe32(out, quint32(contents.size() + kHeaderSize - 4));
    appendLe32(out, quint32(rtf.size()));
    appendLe32(out, kCompressedMagic);
    appendLe32(out, crc(contents.constData(), contents.size()));
    out.append(contents);
    return out;
}

QByteArray CompressedRtf::compressStored(const QByteArray& stream)
{
    // Only a stored body is re-encoded; a compressed one, or one too short for a header, is
    // returned as it is.
    if (stream.size() < kHeaderSize || readLe32(stream, 8) != kUncompressedMagic)
        return stream;
    // A stored body whose header does not add up cannot be decompressed; it is passed through
    // unchanged rather than failing the caller.
    try {
        return compress(decompress(stream));
    } catch (const MapiError&) {
        return stream;
    }
}

QByteArray CompressedRtf::storeUncompressed(const QByteArray& rtf)
{
    QByteArray out;
    out.reserve(kHeaderSize + rtf.size());
    appendLe32(out, quint32(rtf.size() + kHeaderSize - 4));
    appendLe32(out, quint32(rtf.size()));
    appendLe32(out, kUncompressedMagic);
    // The CRC field of a stored body is written as 0; decompress() does not check it for this
    // form.
    appendLe32(out, 0);
    out.append(rtf);
    return out;
}

} // namespace quorvel::transport::mapi
