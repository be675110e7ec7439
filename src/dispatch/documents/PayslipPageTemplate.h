#pragma once

#include "dispatch/documents/PayslipLayout.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfWriter>
#include <QString>
#include <array>
#include <memory>
#include <string>

class QPDF;
class QPDFObjectHandle;

namespace quorvel::dispatch {

// What a Qt-drawn payslip page is made of, taken once from a probe payslip drawn through PayslipRenderer
// with the run's layout and logo, so that pages of printable ASCII text can be written without drawing:
// the embedded font (one subset holding every printable ASCII character, names already tagged), the glyph
// of each character, the page's resources (font, logo picture, graphics state), its size, the document
// information, and the content stream's own pieces around and between the lines of text.
//
// Qt's output is checked, not assumed: one page, one font, Identity-H, one glyph per character and one
// advance for all of them that matches the layout's measuring. When anything differs, make() gives no
// template and payslips keep being drawn through Qt.
//
// Holds a parsed PDF: use it on one thread only.
class PayslipPageTemplate {
public:
    // The characters a template can draw: printable ASCII.
    static constexpr char16_t firstCharacter = 0x20;
    static constexpr char16_t lastCharacter = 0x7E;

    // Nothing when Qt's drawing of the probe is not what this template can reproduce; whyNot then says
    // why. Raises QuorvelError when the probe cannot be drawn at all.
    static std::unique_ptr<PayslipPageTemplate> make(const PayslipLayout& layout, QString* whyNot = nullptr);
    ~PayslipPageTemplate();
    PayslipPageTemplate(const PayslipPageTemplate&) = delete;
    PayslipPageTemplate& operator=(const PayslipPageTemplate&) = delete;

    const PayslipLayout& layout() const { return m_layout; }
    // The device payslips are laid out for: the same resolution and font metrics as the Qt drawing.
    const QPaintDevice& device() const { return m_device; }

    // The probe document the shared objects are copied from; it must outlive every document copying them.
    QPDF& source() const { return *m_source; }
    QPDFObjectHandle resources() const;
    QPDFObjectHandle info() const;
    const std::string& mediaBox() const { return m_mediaBox; }     // unparsed PDF array
    const std::string& pagesExtra() const { return m_pagesExtra; } // unparsed /ProcSet of the page tree

    // Content stream pieces, copied from Qt's: before the first line (page transform, logo, the text's
    // colour and graphics state), opening a line's text (font and text matrix), between two lines, and
    // after the last line.
    const QByteArray& pageStart() const { return m_pageStart; }
    const QByteArray& lineStart() const { return m_lineStart; }
    const QByteArray& betweenLines() const { return m_betweenLines; }
    const QByteArray& pageEnd() const { return m_pageEnd; }

    // Where Qt puts text drawn at a device position: on a grid of 1/64 unit, the rest cut off.
    static qreal textPosition(qreal position) { return qreal(qint64(position * 64)) / 64; }

    // The glyph id of a character from firstCharacter to lastCharacter, as four hex digits.
    const char* glyph(char16_t character) const { return m_glyphs[character - firstCharacter].data(); }
    // The same glyph id as a number.
    unsigned glyphId(char16_t character) const { return m_glyphIds[character - firstCharacter]; }

    // The embedded font program (a TrueType font holding the glyph of every character), decoded.
    const std::string& fontProgram() const { return m_fontProgram; }
    // The font's descriptor (FontFile2, CIDSet) among resources copied from resources().
    QPDFObjectHandle fontDescriptor(QPDFObjectHandle copiedResources) const;

private:
    explicit PayslipPageTemplate(const PayslipLayout& layout);
    QString read(const QByteArray& pdf);

    PayslipLayout m_layout;
    QBuffer m_sink;
    QPdfWriter m_device;
    std::unique_ptr<QPDF> m_source;
    QByteArray m_sourceBytes; // the probe's bytes, which m_source reads its streams from
    std::unique_ptr<QPDFObjectHandle> m_resources;
    std::unique_ptr<QPDFObjectHandle> m_info;
    std::string m_mediaBox;
    std::string m_pagesExtra;
    QByteArray m_pageStart;
    QByteArray m_lineStart;
    QByteArray m_betweenLines;
    QByteArray m_pageEnd;
    std::array<std::array<char, 5>, lastCharacter - firstCharacter + 1> m_glyphs{};
    std::array<unsigned, lastCharacter - firstCharacter + 1> m_glyphIds{};
    std::string m_fontKey;
    std::string m_fontProgram;
};

} // namespace quorvel::dispatch
