/*
 * Decodes 8-bit text in a Windows code page into a QString by converting it to UTF-16LE with
 * iconv. One handle stays open for the last code page used, so repeated calls with that code page
 * reuse it. Pure ASCII skips iconv. A code page iconv cannot open falls back to 1252, and then to
 * Latin-1.
 */
#include "transport/mapi/msgfile/CodePageDecoder.h"

#include <iconv.h>

namespace quorvel::transport::mapi {

namespace {

iconv_t handleOf(void* handle)
{
    // Null stands for no handle and maps to iconv's failure value.
    return handle ? static_cast<iconv_t>(handle) : iconv_t(-1);
}

} // namespace

CodePageDecoder::~CodePageDecoder()
{
    close();
}

QString CodePageDecoder::decode(const QByteArray& bytes, int codePage)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes); // the same in every ANSI code page
    if (!open(codePage) && !open(1252))
        return QString::fromLatin1(bytes);
    const iconv_t handle = handleOf(m_handle);
    // Clears any conversion state left from an earlier call on the same handle.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // Sized at four output bytes per input byte, plus four.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // A failed conversion drops the byte it stopped at and resumes after it, so one unmappable
    // byte in "a?b" leaves "ab".
    while (inLeft > 0) {
        if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        ++in; // a byte the code page does not map, or a cut-off character
        --inLeft;
    }
    out.resize(out.size() - qsizetype(outLeft));
    // The output is trimmed to what iconv wrote; each UTF-16 unit takes two bytes.
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
}

bool CodePageDecoder::open(int codePage)
{
    if (m_handle && m_codePage == codePage)
        return true;
    close();
    // 65001 becomes "UTF-8" and any other number becomes "CP" plus the number, so 1252 gives
    // "CP1252".
    const QByteArray name = codePage == 65001 ? QByteArray("UTF-8") : "CP" + QByteArray::number(codePage);
    const iconv_t handle = iconv_open("UTF-16LE", name.constData());
    // After a failed open m_handle stays null, so the next call with the same code page tries to
    // open it again.
    m_codePage = codePage;
    if (handle == iconv_t(-1))
        return false;
    m_handle = handle;
    return true;
}

void CodePageDecoder::close()
{
    if (m_handle)
        iconv_close(handleOf(m_handle));
    m_handle = nullptr;
}

} // namespace quorvel::transport::mapi
