/*
 * Checks passwords against PDFDocEncoding through qpdf; encodeUtf8 and characterItCannotCarry both
 * reuse that one check, so a password passes in UTF-8 only when PDFDocEncoding could carry it too.
 */
#include "common/PdfPasswordEncoding.h"

#include <QList>
#include <qpdf/QUtil.hh>

namespace quorvel {

bool PdfPasswordEncoding::encode(const QString& password, std::string& encoded)
{
    return QUtil::utf8_to_pdf_doc(password.toStdString(), encoded) &&
           encoded.find('\0') == std::string::npos; // the PDF library takes C strings
}

bool PdfPasswordEncoding::encodeUtf8(const QString& password, std::string& encoded)
{
    std::string pdfDoc;
    if (!encode(password, pdfDoc))
        return false;
    // The PDFDocEncoding bytes are dropped; only the check was wanted.
    encoded = password.toStdString();
    return true;
}

QString PdfPasswordEncoding::characterItCannotCarry(const QString& password)
{
    std::string ignored;
    if (encode(password, ignored))
        return {};
    // Each code point is tried alone to find the first refused one; if each passes alone, none can
    // be named.
    for (const uint codePoint : password.toUcs4()) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
        if (encode(character, ignored))
            continue;
        const QString code = QStringLiteral("U+%1").arg(codePoint, 4, 16, QLatin1Char('0')).toUpper();
        const bool printable = QChar::isPrint(static_cast<char32_t>(codePoint));
        return printable ? QStringLiteral("\"%1\" (%2)").arg(character, code) : code;
    }
    return QStringLiteral("that cannot be named");
}

} // namespace quorvel
