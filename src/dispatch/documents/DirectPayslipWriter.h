#pragma once

#include "dispatch/documents/PayslipFontSubsetter.h"
#include "dispatch/documents/PayslipPageTemplate.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QPDF;

namespace quorvel::dispatch {

class PdfProtector;

// Writes a Dot Matrix payslip's PDF without drawing it: the pages are laid out by PayslipLayout as for
// drawing, their content streams are written from the template's pieces and glyphs, and the font, logo and
// document information are the template's, copied; the font program holds only the glyphs the document
// uses (PayslipFontSubsetter). The result is what PayslipRenderer draws for the same text, to the reader's
// eye and to text extraction; one qpdf write makes it, protected or not.
//
// A text with anything but printable ASCII and line ends cannot be written here (canDraw): draw it through
// PayslipRenderer. Holds the template's parsed PDF: use it on one thread only.
class DirectPayslipWriter {
public:
    explicit DirectPayslipWriter(std::unique_ptr<PayslipPageTemplate> pageTemplate);
    ~DirectPayslipWriter();

    // A writer for the layout, or nothing when its font is not drawn in the way this writer reproduces
    // (PayslipPageTemplate::make). Raises QuorvelError when the layout cannot be drawn at all.
    static std::unique_ptr<DirectPayslipWriter> make(const PayslipLayout& layout);

    static bool canDraw(const QString& payslipText);

    // The unprotected document. Raises QuorvelError when the PDF library fails.
    QByteArray write(const QString& payslipText) const;
    // The document protected by the protector with the employee's password; fileName as for
    // PdfProtector::protect. Raises PdfProtector::Error.
    QByteArray write(const QString& payslipText, const PdfProtector& protector, const QString& userPassword,
                     const QString& fileName) const;

private:
    void build(QPDF& document, const QString& payslipText) const;
    QByteArray pageContent(const QStringList& lines, qreal firstBaseline, qreal lineHeight) const;

    std::unique_ptr<PayslipPageTemplate> m_template;
    std::unique_ptr<PayslipFontSubsetter> m_fonts; // a cache, filled by const writes
};

} // namespace quorvel::dispatch
