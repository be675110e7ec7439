/*
 * Builds payslip PDFs with qpdf instead of painting them. build() paginates the text with the
 * template's layout and copies the template's info and resources into an empty document. Where the
 * subsetter returns one, it swaps in a font program and CIDSet covering only the characters used.
 * It then adds one page per pagination page, whose content stream pageContent() assembles from the
 * template's byte pieces. The one-argument write() serializes the document to memory, and the
 * other hands it to a PdfProtector. canDraw() lets callers check a text first.
 */
#include "dispatch/documents/DirectPayslipWriter.h"

#include "common/QuorvelError.h"
#include "dispatch/documents/PdfProtector.h"

#include <QDateTime>
#include <algorithm>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace quorvel::dispatch {

namespace {

// As Qt dates its documents: local time with its offset from UTC.
std::string creationDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString date = QStringLiteral("D:") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    // The offset is in minutes. For example, 7200 seconds gives 120 and the suffix +02'00', -19800
    // gives -05'30', and zero gives a single Z.
    const int offset = now.offsetFromUtc() / 60;
    if (offset == 0)
        date += QLatin1Char('Z');
    else
        date += QStringLiteral("%1%2'%3'")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                    .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return date.toStdString();
}

// False for an empty list and for a list of only empty lines; such a page gets resources without a
// font.
bool hasText(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.isEmpty(); });
}

// Wraps a qpdf or standard exception into a QuorvelError that keeps its message.
[[noreturn]] void failed(const std::exception& e)
{
    throw QuorvelError(
        QStringLiteral("The payslip document could not be made: %1").arg(QString::fromUtf8(e.what())));
}

} // namespace

// m_fonts is built from *m_template, which works only because m_template is declared, and so
// initialized, before m_fonts.
DirectPayslipWriter::DirectPayslipWriter(std::unique_ptr<PayslipPageTemplate> pageTemplate)
    : m_template(std::move(pageTemplate)), m_fonts(std::make_unique<PayslipFontSubsetter>(*m_template))
{
}

DirectPayslipWriter::~DirectPayslipWriter() = default;

std::unique_ptr<DirectPayslipWriter> DirectPayslipWriter::make(const PayslipLayout& layout)
{
    std::unique_ptr<PayslipPageTemplate> pageTemplate = PayslipPageTemplate::make(layout);
    if (!pageTemplate)
        return nullptr;
    return std::make_unique<DirectPayslipWriter>(std::move(pageTemplate));
}

bool DirectPayslipWriter::canDraw(const QString& payslipText)
{
    // Each UTF-16 unit is checked on its own; CR and LF are allowed besides the template's range,
    // and an empty text passes.
    for (const QChar c : payslipText) {
        const char16_t u = c.unicode();
        if ((u < PayslipPageTemplate::firstCharacter || u > PayslipPageTemplate::lastCharacter) &&
            u != u'\r' && u != u'\n')
            return false;
    }
    return true;
}

QByteArray DirectPayslipWriter::write(const QString& payslipText) const
{
    try {
        QPDF document;
        build(document, payslipText);
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none); // every stream is compressed already
        writer.setMinimumPDFVersion("1.4");  // as Qt's
        writer.write();
        const std::shared_ptr<Buffer> output = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(output->getBuffer()), qsizetype(output->getSize()));
    } catch (const QuorvelError&) {
        // A QuorvelError is rethrown unchanged so that failed() does not wrap it a second time.
        throw;
    } catch (const std::exception& e) {
        failed(e);
    }
}

QByteArray DirectPayslipWriter::write(const QString& payslipText, const PdfProtector& protector,
                                      const QString& userPassword, const QString& fileName) const
{
    // Only build() is guarded here; whatever protect() raises reaches the caller unwrapped.
    QPDF document;
    try {
        build(document, payslipText);
    } catch (const std::exception& e) {
        failed(e);
    }
    return protector.protect(document, userPassword, fileName);
}

void DirectPayslipWriter::build(QPDF& document, const QString& payslipText) const
{
    const PayslipPageTemplate& t = *m_template;
    const PayslipLayout::Pagination pagination = t.layout().paginate(payslipText, t.device());

    document.setSuppressWarnings(true);
    // emptyPDF() gives a catalog with an empty page tree, to which the pages are appended below.
    document.emptyPDF();
    // copyForeignObject copies the template's objects into this document, so the edits below
    // change the copies and the template stays intact for the next write.
    QPDFObjectHandle info = document.copyForeignObject(t.info());
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(creationDate()));
    document.getTrailer().replaceKey("/Info", info);
    if (!t.pagesExtra().empty())
        document.getRoot().getKey("/Pages").replaceKey("/ProcSet", QPDFObjectHandle::parse(t.pagesExtra()));
    QPDFObjectHandle resources = document.copyForeignObject(t.resources());
    // When the subsetter gives no font file, the copied template font is kept as it is.
    if (const std::shared_ptr<const PayslipFontSubsetter::FontFile> font =
            m_fonts->fontFile(PayslipFontSubsetter::charactersOf(payslipText))) {
        QPDFObjectHandle descriptor = t.fontDescriptor(resources);
        QPDFObjectHandle fontFile = descriptor.getKey("/FontFile2");
        fontFile.replaceStreamData(font->compressed, QPDFObjectHandle::newName("/FlateDecode"),
                                   QPDFObjectHandle::newNull());
        // /Length1 is the length of the decoded TrueType program, while the stream itself holds
        // the compressed bytes.
        fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(qint64(font->length)));
        // Left as Qt wrote it, the CIDSet would claim every glyph of the template.
        QPDFObjectHandle cidSet = descriptor.getKey("/CIDSet");
        if (cidSet.isStream())
            cidSet.replaceStreamData(font->cidSet, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    // A page without text names no font, as Qt's (a reader would list it among the document's fonts).
    QPDFObjectHandle resourcesWithoutText;

    for (const QStringList& lines : pagination.pages) {
        if (!hasText(lines) && !resourcesWithoutText.isInitialized()) {
            // Made once at the first text-free page and shared by every later one; the shallow
            // copy keeps the removal of /Font off the resources used by pages with text.
            resourcesWithoutText = document.makeIndirectObject(resources.shallowCopy());
            resourcesWithoutText.removeKey("/Font");
        }
        // The fastest level: the default one took a quarter of the document's time, for 2-3% fewer bytes.
        QByteArray content = qCompress(
            pageContent(lines, pagination.headerHeight + pagination.ascent, pagination.lineHeight), 1);
        // qCompress prepends a four-byte big-endian length of the uncompressed data.
        content.remove(0, 4); // qCompress's length prefix: the rest is the zlib stream FlateDecode reads
        QPDFObjectHandle stream = document.newStream();
        stream.replaceStreamData(content.toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        QPDFObjectHandle page = document.makeIndirectObject(QPDFObjectHandle::newDictionary({
            {"/Type", QPDFObjectHandle::newName("/Page")},
            {"/MediaBox", QPDFObjectHandle::parse(t.mediaBox())},
            {"/Resources", hasText(lines) ? resources : resourcesWithoutText},
            {"/Contents", stream},
            {"/Annots", document.makeIndirectObject(QPDFObjectHandle::newArray())},
        }));
        // false appends the page at the end, keeping pagination order.
        document.addPage(page, false);
    }
}

// Joins the template's pageStart, one text object per non-empty line and pageEnd. betweenLines
// goes only between drawn lines. Each line gets lineStart, a Td with x 0 and the negated
// textPosition of its baseline, and its glyphs as hex in one Tj.
QByteArray DirectPayslipWriter::pageContent(const QStringList& lines, qreal firstBaseline,
                                            qreal lineHeight) const
{
    const PayslipPageTemplate& t = *m_template;
    QByteArray content = t.pageStart();
    // An estimate of 500 bytes per line to avoid repeated growth.
    content.reserve(content.size() + lines.size() * 500);
    qreal baseline = firstBaseline;
    bool first = true;
    for (const QString& line : lines) {
        if (!line.isEmpty()) { // as Qt: an empty line draws nothing
            if (!first)
                content += t.betweenLines();
            first = false;
            content += t.lineStart();
            content += "0 ";
            content += QByteArray::number(-PayslipPageTemplate::textPosition(baseline), 'f', 6);
            content += " Td <";
            for (const QChar c : line)
                content += t.glyph(c.unicode());
            content += "> Tj\nET";
        }
        // The baseline advances for empty lines too, so blank lines keep their space. With a first
        // baseline of 40 and a line height of 12, the third line sits at 64 even when the second
        // is empty.
        baseline += lineHeight;
    }
    content += t.pageEnd();
    return content;
}

} // namespace quorvel::dispatch
