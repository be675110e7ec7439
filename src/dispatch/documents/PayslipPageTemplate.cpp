/*
 * Renders a one-page probe payslip holding every printable ASCII character on two lines, parses it
 * with qpdf, and accepts it only if its page and content stream have one exact shape. From the
 * accepted probe it keeps the content bytes before, between and after the text lines, the two-byte
 * glyph code and glyph id of each character, the embedded TrueType program, the page resources,
 * the document information, the media box and the parent's ProcSet. make builds an instance and
 * returns null with a reason when the probe does not fit. The owned QPDF and its source bytes back
 * every kept object handle.
 */
#include "dispatch/documents/PayslipPageTemplate.h"

#include "common/QuorvelError.h"
#include "dispatch/documents/PayslipRenderer.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdio>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <vector>

namespace quorvel::dispatch {

namespace {

// The number of characters from firstCharacter to lastCharacter. Each probe line must draw exactly
// one glyph per character.
constexpr qsizetype characterCount =
    PayslipPageTemplate::lastCharacter - PayslipPageTemplate::firstCharacter + 1;
// Two lines are needed so that the bytes Qt writes between one line's ET and the next line's BT
// can be cut out.
constexpr int probeLines = 2;

// The probe: every printable ASCII character in order, on two lines, so that the content stream shows the
// glyph of each, the advance between glyphs and what Qt writes between two lines.
QString probeText()
{
    QString line;
    for (char16_t c = PayslipPageTemplate::firstCharacter; c <= PayslipPageTemplate::lastCharacter; ++c)
        line += QChar(c);
    return line + QLatin1Char('\n') + line;
}

// A content stream's operators with their operands and where each starts (operands included) and ends.
class ContentOperators : public QPDFObjectHandle::ParserCallbacks {
public:
    struct Operator {
        std::string name;
        std::vector<QPDFObjectHandle> operands;
        size_t start = 0;
        size_t end = 0;
    };

    // Operands arrive before their operator. The first operand's offset becomes the operator's
    // start, so start covers the operands too. An operator with no operands starts at its own
    // offset.
    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override
    {
        if (!object.isOperator()) {
            if (m_operands.empty())
                m_start = offset;
            m_operands.push_back(object);
            return;
        }
        // For operands at 100 and 104 and Tf at 107 with length 2, the entry spans 100 to 109.
        const size_t start = m_operands.empty() ? offset : m_start;
        m_operators.push_back({object.getOperatorValue(), std::move(m_operands), start, offset + length});
        m_operands.clear();
    }
    void handleEOF() override {}

    std::vector<Operator>& operators() { return m_operators; }

private:
    std::vector<Operator> m_operators;
    std::vector<QPDFObjectHandle> m_operands;
    size_t m_start = 0;
};

bool isName(QPDFObjectHandle dictionary, const char* key, const char* value)
{
    QPDFObjectHandle entry = dictionary.getKey(key);
    return entry.isName() && entry.getName() == value;
}

// The counts must match exactly. Each value may differ by up to 1e-3, so decimals written with
// rounding still match.
bool numbersAre(const std::vector<QPDFObjectHandle>& operands, std::initializer_list<double> expected)
{
    if (operands.size() != expected.size())
        return false;
    auto value = expected.begin();
    for (QPDFObjectHandle operand : operands) {
        if (!operand.isNumber() || std::abs(operand.getNumericValue() - *value++) > 1e-3)
            return false;
    }
    return true;
}

// The width of a CID (in thousandths of the font size) from the CIDFont's /W and /DW.
double cidWidth(QPDFObjectHandle cidFont, int cid)
{
    // /W mixes two forms: "c [w1 w2 ...]" for consecutive CIDs and "c_first c_last w" for a range.
    // For /W [32 [600 600] 40 50 500], CID 33 gives 600, CID 45 gives 500, and CID 60 falls
    // through to /DW. A non-integer where a CID should start, or a truncated entry, ends the scan
    // there.
    QPDFObjectHandle widths = cidFont.getKey("/W");
    if (widths.isArray()) {
        const int count = widths.getArrayNItems();
        for (int i = 0; i + 1 < count;) {
            QPDFObjectHandle first = widths.getArrayItem(i);
            QPDFObjectHandle next = widths.getArrayItem(i + 1);
            if (!first.isInteger())
                break;
            const long long from = first.getIntValue();
            if (next.isArray()) { // c [w1 w2 ...]
                if (cid >= from && cid < from + next.getArrayNItems())
                    return next.getArrayItem(int(cid - from)).getNumericValue();
                i += 2;
            } else if (i + 2 < count) { // c_first c_last w
                if (cid >= from && cid <= next.getIntValue())
                    return widths.getArrayItem(i + 2).getNumericValue();
                i += 3;
            } else {
                break;
            }
        }
    }
    QPDFObjectHandle fallback = cidFont.getKey("/DW");
    // 1000 is the PDF default width when /DW is absent.
    return fallback.isNumber() ? fallback.getNumericValue() : 1000;
}

} // namespace

// The layout is rebuilt from the given layout's logo. The measuring device writes into m_sink and
// gets the renderer's resolution and the payslip page layout, so paginate and the font metrics
// here give the same device units as the rendered probe.
PayslipPageTemplate::PayslipPageTemplate(const PayslipLayout& layout)
    : m_layout(layout.logo()), m_device(&m_sink), m_source(std::make_unique<QPDF>())
{
    m_device.setResolution(PayslipRenderer::resolution);
    m_device.setPageLayout(PayslipLayout::pageLayout());
}

PayslipPageTemplate::~PayslipPageTemplate() = default;

std::unique_ptr<PayslipPageTemplate> PayslipPageTemplate::make(const PayslipLayout& layout, QString* whyNot)
{
    // The probe is rendered with the template's own layout copy. Exceptions from qpdf while
    // reading become the reason; whyNot receives an empty text on success.
    std::unique_ptr<PayslipPageTemplate> made(new PayslipPageTemplate(layout));
    const QByteArray probe = PayslipRenderer(made->m_layout).render(probeText());
    QString reason;
    try {
        reason = made->read(probe);
    } catch (const std::exception& e) {
        reason = QStringLiteral("the probe payslip cannot be read: ") + QString::fromUtf8(e.what());
    }
    if (whyNot)
        *whyNot = reason;
    if (!reason.isEmpty())
        return nullptr;
    return made;
}

QPDFObjectHandle PayslipPageTemplate::resources() const
{
    // Set only by a successful read, which every instance returned by make has had.
    return *m_resources;
}

QPDFObjectHandle PayslipPageTemplate::info() const
{
    return *m_info;
}

// Follows, in resources copied into another document, the same font path that read checked.
QPDFObjectHandle PayslipPageTemplate::fontDescriptor(QPDFObjectHandle copiedResources) const
{
    return copiedResources.getKey("/Font")
        .getKey(m_fontKey)
        .getKey("/DescendantFonts")
        .getArrayItem(0)
        .getKey("/FontDescriptor");
}

// Returns why the probe cannot serve as a template, or an empty text when it can.
QString PayslipPageTemplate::read(const QByteArray& pdf)
{
    // The bytes stay in a member because qpdf parses the memory buffer in place; they must outlive
    // m_source's use of them.
    m_sourceBytes = pdf;
    QPDF& source = *m_source;
    // Warnings are silenced; parse errors still throw and are caught in make.
    source.setSuppressWarnings(true);
    source.processMemoryFile("payslip template", m_sourceBytes.constData(), size_t(m_sourceBytes.size()));

    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(source).getAllPages();
    if (pages.size() != 1)
        return QStringLiteral("the probe has %1 pages").arg(pages.size());
    QPDFObjectHandle page = pages.front().getObjectHandle();
    QPDFObjectHandle resources = page.getKey("/Resources");
    QPDFObjectHandle contents = page.getKey("/Contents");
    QPDFObjectHandle info = source.getTrailer().getKey("/Info");
    if (!resources.isDictionary() || !contents.isStream() || !info.isDictionary() ||
        !page.getKey("/MediaBox").isArray())
        return QStringLiteral(
            "the probe's page lacks resources, contents, a media box or document information");
    // Only these page keys are allowed, plus an empty /Annots array. Any other key rejects the
    // probe.
    for (const std::string& key : page.getKeys()) {
        if (key != "/Type" && key != "/Parent" && key != "/Contents" && key != "/Resources" &&
            key != "/MediaBox" &&
            !(key == "/Annots" && page.getKey(key).isArray() && page.getKey(key).getArrayNItems() == 0))
            return QStringLiteral("the probe's page has %1").arg(QString::fromStdString(key));
    }

    // One embedded TrueType font, addressed by 2-byte glyph ids.
    QPDFObjectHandle fonts = resources.getKey("/Font");
    // Exactly one font is allowed. Its key is the one every Tf must name.
    if (!fonts.isDictionary() || fonts.getKeys().size() != 1)
        return QStringLiteral("the probe does not use exactly one font");
    const std::string fontKey = *fonts.getKeys().begin();
    QPDFObjectHandle font = fonts.getKey(fontKey);
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    // With Identity-H, each glyph is shown as a two-byte code equal to its CID.
    if (!isName(font, "/Subtype", "/Type0") || !isName(font, "/Encoding", "/Identity-H") ||
        !descendants.isArray() || descendants.getArrayNItems() != 1)
        return QStringLiteral("the probe's font is not an Identity-H Type0 font");
    QPDFObjectHandle cidFont = descendants.getArrayItem(0);
    QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor");
    if (!isName(cidFont, "/Subtype", "/CIDFontType2") || !descriptor.isDictionary() ||
        !descriptor.getKey("/FontFile2").isStream())
        return QStringLiteral("the probe's font is not an embedded TrueType font");

    // The content is decoded as far as qpdf's generalized filters go. The parser's offsets index
    // these same decoded bytes.
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    const QByteArray content(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
    ContentOperators parsed;
    QPDFObjectHandle::parseContentStream(contents, &parsed);
    std::vector<ContentOperators::Operator>& ops = parsed.operators();

    // Each line is BT, Tf, Tm, then per glyph Td and a one-glyph Tj, then ET; the glyphs of both lines
    // must be the same, each advancing by the layout's advance.
    const PayslipLayout::Pagination probeLayout = m_layout.paginate(probeText(), m_device);
    // The advance of 'M' is the one LineWidth uses for counted lines.
    const qreal advance = QFontMetricsF(m_layout.font(), &m_device).horizontalAdvance(QLatin1Char('M'));
    std::vector<size_t> lineStarts;
    std::vector<size_t> lineEnds;
    std::vector<std::string> glyphs;
    double fontSize = 0;
    size_t i = 0;
    while (i < ops.size()) {
        if (ops[i].name != "BT") {
            ++i;
            continue;
        }
        const int line = int(lineStarts.size());
        // A third BT block, or too few operators after BT to hold Tf, Tm and one more, rejects the
        // probe.
        if (line >= probeLines || i + 3 >= ops.size())
            return QStringLiteral("the probe's text is not drawn as expected");
        ContentOperators::Operator& tf = ops[i + 1];
        ContentOperators::Operator& tm = ops[i + 2];
        // The text matrix must be 1 0 0 -1 0 0. The first Td's y is then compared with the negated
        // baseline from textPosition.
        if (tf.name != "Tf" || tf.operands.size() != 2 || !tf.operands[0].isName() ||
            tf.operands[0].getName() != fontKey || !tf.operands[1].isNumber() || tm.name != "Tm" ||
            !numbersAre(tm.operands, {1, 0, 0, -1, 0, 0}))
            return QStringLiteral("the probe's text is not set in its font with the page's text matrix");
        fontSize = tf.operands[1].getNumericValue();
        if (line == 0)
            m_lineStart = content.mid(qsizetype(ops[i].start), qsizetype(tm.end - ops[i].start)) + '\n';
        lineStarts.push_back(ops[i].start);
        const qreal baseline =
            textPosition(probeLayout.headerHeight + probeLayout.ascent + line * probeLayout.lineHeight);
        size_t j = i + 3;
        qsizetype count = 0;
        // Operators alternate Td and Tj. The first Td goes to (0, -baseline), each later one moves
        // one advance right, and each Tj shows exactly two bytes.
        for (; j + 1 < ops.size() && ops[j].name == "Td"; j += 2, ++count) {
            const bool placed = count == 0 ? numbersAre(ops[j].operands, {0, -baseline})
                                           : numbersAre(ops[j].operands, {advance, 0});
            ContentOperators::Operator& tj = ops[j + 1];
            if (!placed || tj.name != "Tj" || tj.operands.size() != 1 || !tj.operands[0].isString() ||
                tj.operands[0].getStringValue().size() != 2)
                return QStringLiteral("the probe's glyphs are not placed one advance apart");
            const std::string glyph = tj.operands[0].getStringValue();
            if (line == 0)
                glyphs.push_back(glyph);
            else if (count >= qsizetype(glyphs.size()) || glyphs[size_t(count)] != glyph)
                return QStringLiteral("the probe's lines do not use the same glyphs");
        }
        // A missing, extra or merged glyph changes the count and rejects the probe, as does a line
        // not closed by ET.
        if (count != characterCount || j >= ops.size() || ops[j].name != "ET")
            return QStringLiteral("the probe's line has %1 glyphs, not one per character").arg(count);
        lineEnds.push_back(ops[j].end);
        i = j + 1;
    }
    if (lineStarts.size() != probeLines)
        return QStringLiteral("the probe's text is not drawn on %1 lines").arg(probeLines);

    for (qsizetype c = 0; c < characterCount; ++c) {
        const std::string& glyph = glyphs[size_t(c)];
        // The two bytes are read big-endian: 0x00 0x24 gives CID 36.
        const int cid = (static_cast<unsigned char>(glyph[0]) << 8) | static_cast<unsigned char>(glyph[1]);
        // The font's own width must equal the layout's advance. For example, width 600 at font
        // size 10 gives 600 × 10 / 1000 = 6, which must be within 1e-3 of the advance.
        if (std::abs(cidWidth(cidFont, cid) * fontSize / 1000 - advance) > 1e-3)
            return QStringLiteral("the font's width of glyph %1 differs from the layout's advance").arg(cid);
        // Each character keeps its CID as four hex digits (36 becomes "0024") and as a number.
        std::snprintf(m_glyphs[size_t(c)].data(), m_glyphs[size_t(c)].size(), "%04x", cid);
        m_glyphIds[size_t(c)] = unsigned(cid);
    }
    // Each document embeds only the glyphs it uses, cut from this program; glyph ids are CIDs here only
    // when the font maps them one to one.
    QPDFObjectHandle cidToGid = cidFont.getKey("/CIDToGIDMap");
    // An absent, null or /Identity map is accepted; any other map rejects the probe.
    if (cidToGid.isInitialized() && !cidToGid.isNull() && !isName(cidFont, "/CIDToGIDMap", "/Identity"))
        return QStringLiteral("the probe's font does not map its glyph ids one to one");
    const std::shared_ptr<Buffer> program =
        descriptor.getKey("/FontFile2").getStreamData(qpdf_dl_generalized);
    m_fontProgram.assign(reinterpret_cast<const char*>(program->getBuffer()), program->getSize());
    m_fontKey = fontKey;

    // If the first line spans 120 to 900 and the second starts at 905, m_pageStart is bytes 0 to
    // 119, m_betweenLines the 5 bytes from 900, and m_pageEnd everything after the second line's
    // ET.
    m_pageStart = content.left(qsizetype(lineStarts[0]));
    m_betweenLines = content.mid(qsizetype(lineEnds[0]), qsizetype(lineStarts[1] - lineEnds[0]));
    m_pageEnd = content.mid(qsizetype(lineEnds[1]));
    m_resources = std::make_unique<QPDFObjectHandle>(resources);
    m_info = std::make_unique<QPDFObjectHandle>(info);
    m_mediaBox = page.getKey("/MediaBox").unparseResolved();
    // The ProcSet comes from the page's parent node; it is empty text when that node has no
    // ProcSet array.
    QPDFObjectHandle procSet = page.getKey("/Parent").getKey("/ProcSet");
    m_pagesExtra = procSet.isArray() ? procSet.unparseResolved() : std::string();
    return {};
}

} // namespace quorvel::dispatch
