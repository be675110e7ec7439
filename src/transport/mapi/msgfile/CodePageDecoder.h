#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::transport::mapi {

// Bytes in a Windows code page as text, through the C library's converters (Qt's own know only the UTF
// forms and Latin-1). An unknown code page reads as Windows-1252; a byte the code page does not map is
// left out. The converter is kept between runs of text: a document switches code page rarely.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    // bytes in Windows code page codePage (1252, 1251, 932, 65001, ...).
    QString decode(const QByteArray& bytes, int codePage);

private:
    bool open(int codePage);
    void close();

    void* m_handle = nullptr; // iconv_t; the C library's header stays out of this one
    int m_codePage = 0;
};

} // namespace quorvel::transport::mapi
