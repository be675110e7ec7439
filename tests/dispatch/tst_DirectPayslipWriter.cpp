/*
 * These tests check that the direct payslip writer produces PDFs that a reader cannot tell apart
 * from Qt's drawing of the same text. Through PdfReading they compare the extracted text, the font
 * list, the document info and page rasters at 150 dpi. qpdf and HarfBuzz then open the embedded
 * font to confirm that it draws exactly the glyphs the text uses and that its CIDSet lists them,
 * across many writes from one writer. Further tests cover protection that matches PdfProtector,
 * the characters canDraw accepts, and the attachment writer's choice between writing and drawing.
 */
#include "PdfReading.h"
#include "TestFiles.h"
#include "dispatch/documents/DirectPayslipWriter.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipFontSubsetter.h"
#include "dispatch/documents/PayslipPageTemplate.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <harfbuzz/hb.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

using quorvel::dispatch::DirectPayslipWriter;
using quorvel::dispatch::PayslipDocument;
using quorvel::dispatch::PayslipDocumentWriter;
using quorvel::dispatch::PayslipLayout;
using quorvel::dispatch::PayslipPageTemplate;
using quorvel::dispatch::PayslipRenderer;
using quorvel::dispatch::PayslipSettings;
using quorvel::dispatch::PdfProtector;
using quorvel::test::differingPixels;
using quorvel::test::PdfReading;

namespace {

// Pixels allowed to differ per page at 150 dpi (anti-aliasing); measured: none.
constexpr qsizetype PixelTolerance = 10;

// A logo whose halves differ, so that a flipped, shifted or stretched picture shows in the raster.
QImage twoToneLogo(int width, int height, bool translucent)
{
    // ARGB32 keeps the fill's alpha and RGB32 drops it. The fill's alpha is 120 only when
    // translucent.
    QImage logo(width, height, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140, translucent ? 120 : 255));
    QPainter painter(&logo);
    // The yellow block covers the top-left third of the width and half the height, e.g. 80x30 of a
    // 240x60 logo, so any flip or shift moves it.
    painter.fillRect(0, 0, width / 3, height / 2, QColor(220, 200, 40));
    return logo;
}

// pdffonts' rows with the subset tag replaced: Qt tags a subset after where its objects fall in the
// document, so a drawing's tag changes with its pictures. That the font is a tagged subset is checked.
QStringList subsetNamesUntagged(QStringList fonts)
{
    // Six capitals followed by a plus sign is the subset-tag form. The static regex is compiled
    // once for all calls.
    static const QRegularExpression tag(QStringLiteral("^[A-Z]{6}\\+"));
    // Starts at index 2 to skip pdffonts' two header lines, the column names and the dashes.
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        // A non-empty row without a tag returns a one-line list naming that row, so the comparison
        // fails and shows it.
        if (!fonts[i].isEmpty() && !fonts[i].contains(tag))
            return {QStringLiteral("untagged font: ") + fonts[i]};
        fonts[i].replace(tag, QStringLiteral("TAGGED+"));
    }
    return fonts;
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("LINE %1 OF %2    NET PAY %3.00").arg(i).arg(count).arg(i * 37);
    return lines.join(QStringLiteral("\r\n"));
}

// What a document's embedded font says about each printable character, read with HarfBuzz from the
// FontFile2 stream and from the CIDSet: whose glyphs the program draws and which glyphs it lists as present
// (space included; it has no outline). A mismatch between /Length1 and the decoded program shows as
// "bad /Length1".
struct EmbeddedGlyphs {
    // Characters whose glyph has a non-empty outline in the font program.
    QString drawn;
    // Characters whose glyph id has its bit set in the CIDSet.
    QString listed;
};

EmbeddedGlyphs embeddedGlyphs(const QByteArray& pdf, const PayslipPageTemplate& glyphs,
                              const QString& password)
{
    QPDF document;
    // processMemoryFile opens the document with the given password, so protected documents are
    // read the same way; an empty password serves unprotected ones.
    document.processMemoryFile("written", pdf.constData(), size_t(pdf.size()), password.toUtf8().constData());
    EmbeddedGlyphs found;
    // Each dictionary holding a /FontFile2 stream is treated as a font descriptor, and the results
    // from every such descriptor accumulate in found.
    for (QPDFObjectHandle descriptor : document.getAllObjects()) {
        if (!descriptor.isDictionary() || !descriptor.getKey("/FontFile2").isStream())
            continue;
        QPDFObjectHandle stream = descriptor.getKey("/FontFile2");
        const std::shared_ptr<Buffer> program = stream.getStreamData(qpdf_dl_generalized);
        // /Length1 is compared with the size of the decoded program. On a mismatch the function
        // returns at once with the marker text in drawn.
        if (stream.getDict().getKey("/Length1").getIntValue() != qint64(program->getSize()))
            return {QStringLiteral("bad /Length1"), {}};
        const std::shared_ptr<Buffer> cidSet =
            descriptor.getKey("/CIDSet").getStreamData(qpdf_dl_generalized);
        // HB_MEMORY_MODE_READONLY lets the blob borrow qpdf's buffer without a copy, so program
        // must outlive the blob; it does until the end of the loop body.
        hb_blob_t* blob =
            hb_blob_create(reinterpret_cast<const char*>(program->getBuffer()), unsigned(program->getSize()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(face);
        for (char16_t c = PayslipPageTemplate::firstCharacter; c <= PayslipPageTemplate::lastCharacter; ++c) {
            const unsigned glyph = glyphs.glyphId(c);
            hb_glyph_extents_t extents{};
            // A glyph counts as drawn only if it has both width and height, so the space, which
            // has no outline, never appears in drawn.
            if (hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0 && extents.height != 0)
                found.drawn += QChar(c);
            // The CIDSet is a bit array with the high bit first: glyph 37 is byte 4, mask 0x80 >>
            // 5 = 0x04. Ids past the end of the stream count as absent.
            if (glyph / 8 < cidSet->getSize() && (cidSet->getBuffer()[glyph / 8] & (0x80 >> (glyph % 8))))
                found.listed += QChar(c);
        }
        // Freed in reverse order of creation, once for each font found.
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    return found;
}

// The distinct printable characters of the text, in code order.
QString charactersOf(const QString& text)
{
    // Scans the template's character range rather than the text, so the result comes out sorted
    // and without duplicates, and characters outside the range, such as CR and LF, are dropped.
    QString found;
    for (char16_t c = PayslipPageTemplate::firstCharacter; c <= PayslipPageTemplate::lastCharacter; ++c) {
        if (text.contains(QChar(c)))
            found += QChar(c);
    }
    return found;
}

} // namespace

class TestDirectPayslipWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The written document against Qt's drawing of the same text: what a reader extracts and shows, the
    // embedded font and the document information.
    void looksLikeTheDrawing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QImage>("logo");
        // Nine repeats of a 28-character phrase make a 252-character run for the row that wraps
        // lines.
        const QString words = QStringLiteral("GROSS SALARY AND ALLOWANCES ").repeated(9);
        QTest::newRow("short, no logo")
            << QStringLiteral("  PAYSLIP   JANUARY\r\n\r\nName: A. Tan  ") << QImage();
        // Mixes CR LF, lone LF and lone CR line breaks.
        QTest::newRow("wrapped lines, empty lines, logo")
            << QStringLiteral("Header\r\n%1\n\n\r\n  %1end\rlast").arg(words) << twoToneLogo(240, 60, false);
        // A run of 120 W's forms one word wider than the line, followed by every ASCII punctuation
        // mark.
        QTest::newRow("word wider than the line")
            << QStringLiteral("%1 tail\r\n~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./")
                   .arg(QString(120, QLatin1Char('W')))
            << QImage();
        QTest::newRow("three pages, logo") << numberedLines(150) << twoToneLogo(240, 60, false);
        QTest::newRow("empty text, logo") << QString() << twoToneLogo(240, 60, false);
        QTest::newRow("tall translucent logo, squeezed") << numberedLines(40) << twoToneLogo(300, 2000, true);
    }
    void looksLikeTheDrawing()
    {
        QFETCH(QString, text);
        QFETCH(QImage, logo);
        // One layout, logo included, feeds both the writer and the renderer, so any difference
        // comes from the writing itself.
        const PayslipLayout layout(logo);
        // make may return null; this test requires a writer.
        const std::unique_ptr<DirectPayslipWriter> writer = DirectPayslipWriter::make(layout);
        QVERIFY(writer);
        QVERIFY(DirectPayslipWriter::canDraw(text));

        const PdfReading drawn(PayslipRenderer(layout).render(text));
        const PdfReading written(writer->write(text));

        QCOMPARE(written.text(true), drawn.text(true));
        QCOMPARE(written.text(), drawn.text());
        // Subset tags are normalised on both sides before comparing; subsetNamesUntagged still
        // fails if a font lacks a tag.
        QCOMPARE(subsetNamesUntagged(written.fonts()), subsetNamesUntagged(drawn.fonts()));
        const QStringList keys{QStringLiteral("Title"),      QStringLiteral("Creator"),
                               QStringLiteral("Producer"),   QStringLiteral("Page size"),
                               QStringLiteral("Pages"),      QStringLiteral("Encrypted"),
                               QStringLiteral("PDF version")};
        // Equal info lists are not enough on their own: the size check also requires one entry per
        // key, so keys missing on both sides do not pass.
        QCOMPARE(written.info(keys), drawn.info(keys));
        QCOMPARE(written.info(keys).size(), keys.size());

        const QList<QImage> drawnPages = drawn.pages(150);
        const QList<QImage> writtenPages = written.pages(150);
        QCOMPARE(writtenPages.size(), drawnPages.size());
        for (qsizetype i = 0; i < drawnPages.size(); ++i) {
            // A negative result fails the check, just as a count above PixelTolerance does.
            const qsizetype differing = differingPixels(writtenPages.at(i), drawnPages.at(i));
            QVERIFY2(differing >= 0 && differing <= PixelTolerance,
                     qPrintable(QStringLiteral("page %1: %2 pixels differ").arg(i + 1).arg(differing)));
        }
    }

    // Each document's font program draws the characters its text uses and no other, and its CIDSet lists
    // those glyphs, also when one writer
    // writes documents of differing, repeated and growing character sets one after the other.
    void embedsTheGlyphsItUses()
    {
        // One writer and one page template serve the whole test, so later writes meet the font
        // subsets kept from earlier ones.
        const PayslipLayout layout(twoToneLogo(240, 60, false));
        const std::unique_ptr<DirectPayslipWriter> writer = DirectPayslipWriter::make(layout);
        const std::unique_ptr<PayslipPageTemplate> glyphs = PayslipPageTemplate::make(layout);
        QVERIFY(writer && glyphs);

        QString every;
        for (char16_t c = PayslipPageTemplate::firstCharacter; c <= PayslipPageTemplate::lastCharacter; ++c)
            every += QChar(c);
        // The texts cover one line in upper and lower case, the same line with a trailing CR LF,
        // 150 lines, the full range, a single character and blanks only.
        const QStringList texts{QStringLiteral("NET PAY 1,234.50"),
                                QStringLiteral("net pay 1,234.50"),
                                QStringLiteral("NET PAY 1,234.50\r\n"),
                                numberedLines(150),
                                every,
                                QStringLiteral("~"),
                                QStringLiteral("  \r\n ")};
        for (const QString& text : texts) {
            for (const bool protect : {false, true}) {
                // Each text is written once plain and once protected with the user password pw.
                const PdfProtector protector(PdfProtector::defaultOwnerPassword());
                const QByteArray pdf =
                    protect ? writer->write(text, protector, QStringLiteral("pw"), QStringLiteral("a.pdf"))
                            : writer->write(text);
                const QString password = protect ? QStringLiteral("pw") : QString();
                const EmbeddedGlyphs embedded = embeddedGlyphs(pdf, *glyphs, password);
                // drawn leaves out the space, which has no outline, while listed keeps it. For
                // "NET PAY 1,234.50", listed is " ,.012345AENPTY" and drawn is the same without
                // the leading space.
                QCOMPARE(embedded.drawn, QString(charactersOf(text)).remove(QLatin1Char(' ')));
                QCOMPARE(embedded.listed, charactersOf(text));
                // The document is read with its password, and its trimmed text must match the
                // drawn document's.
                QCOMPARE(PdfReading(pdf, password).text().trimmed(),
                         PdfReading(PayslipRenderer(layout).render(text)).text().trimmed());
            }
        }

        // More character sets than the writer keeps, then again in reverse: the most recent ones are
        // found, the others made anew.
        QStringList singles;
        // The first character of the range is left out, so each single is a one-character text.
        for (char16_t c = PayslipPageTemplate::firstCharacter + 1; c <= PayslipPageTemplate::lastCharacter;
             ++c)
            singles << QString(QChar(c));
        // This guard makes the list longer than the subsetter's cache, so early entries are
        // evicted before the reverse pass.
        QVERIFY(singles.size() > qsizetype(quorvel::dispatch::PayslipFontSubsetter::cacheCapacity));
        // Forward and then backward: going back, the most recent sets come first and older ones
        // must be rebuilt. Each must still draw exactly its one character.
        for (const QStringList& order : {singles, QStringList(singles.rbegin(), singles.rend())}) {
            for (const QString& text : order)
                QCOMPARE(embeddedGlyphs(writer->write(text), *glyphs, {}).drawn, text);
        }
    }

    // Protected in the same write, exactly as the protector protects a drawn payslip.
    void protectsLikeTheProtector()
    {
        const QString text = numberedLines(3);
        const PayslipLayout layout;
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        const QString password = QStringLiteral("Emp-42.pw");
        // drawn is rendered and then protected in a separate step. written does both in a single
        // write call, with the same protector, password and file name.
        const QByteArray drawn =
            protector.protect(PayslipRenderer(layout).render(text), password, QStringLiteral("a.pdf"));
        const QByteArray written =
            DirectPayslipWriter::make(layout)->write(text, protector, password, QStringLiteral("a.pdf"));

        const QStringList keys{QStringLiteral("Encrypted"), QStringLiteral("PDF version"),
                               QStringLiteral("Title")};
        // The encryption, PDF version and title, read with the password, must match between the
        // two documents.
        QCOMPARE(PdfReading(written, password).info(keys), PdfReading(drawn, password).info(keys));
        QVERIFY(PdfReading(written, password)
                    .info({QStringLiteral("Encrypted")})
                    .value(0)
                    .contains(QLatin1String("algorithm:AES")));
        QCOMPARE(PdfReading(written, password).text(true), PdfReading(drawn, password).text(true));
        // With a wrong password pdftotext must exit with an error, so the document cannot be read
        // without its password.
        const PdfReading locked(written, QStringLiteral("wrong"));
        QVERIFY(locked.run(QStringLiteral("pdftotext"), {locked.path(), QStringLiteral("-")}).exitCode != 0);

        try {
            // A password containing a non-Latin character must fail with PasswordNotEncodable, and
            // the error text must name the target file b.pdf.
            DirectPayslipWriter::make(layout)->write(text, protector, QStringLiteral("pw\u4e2d"),
                                                     QStringLiteral("b.pdf"));
            QFAIL("a password PDF cannot carry was accepted");
        } catch (const PdfProtector::Error& e) {
            QCOMPARE(e.code(), PdfProtector::PasswordNotEncodable);
            QVERIFY(e.text().contains(QLatin1String("b.pdf")));
        }
    }

    void drawsPrintableAsciiOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drawable");
        // Space and tilde bound printable ASCII. CR and LF are allowed as line breaks, and empty
        // text counts as drawable.
        QTest::newRow("ASCII with CR LF") << QStringLiteral(" ~Total: 1,234.50\r\n\nx\r") << true;
        QTest::newRow("empty") << QString() << true;
        // Letters beyond ASCII, tab, form feed and DEL must each make canDraw false.
        QTest::newRow("accented letter") << QStringLiteral("Caf\u00e9") << false;
        QTest::newRow("currency sign") << QStringLiteral("\u20ac 10") << false;
        QTest::newRow("tab") << QStringLiteral("Pay\t10") << false;
        QTest::newRow("form feed") << QStringLiteral("page\fpage") << false;
        QTest::newRow("DEL") << QStringLiteral("a\u007fb") << false;
    }
    void drawsPrintableAsciiOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, drawable);
        QCOMPARE(DirectPayslipWriter::canDraw(text), drawable);
    }

    // The attachment writer writes ASCII payslips directly and draws the others; both reach the file,
    // protected, with their text.
    void attachmentWriterDrawsWhatItCannotWrite()
    {
        // The settings select the DOSMODE format with encryption on, and work files go to the
        // temporary folder.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PayslipSettings settings;
        settings.pdfFormat = QStringLiteral("DOSMODE");
        settings.encryptedPdf = QStringLiteral("YES");
        settings.workFolder = dir.path();
        const PayslipRenderer renderer{PayslipLayout()};
        const PdfProtector protector(PdfProtector::defaultOwnerPassword());
        const PayslipDocumentWriter writer(settings, renderer, protector);

        // Plain, then accented, then plain again, so drawing the middle text must not disturb the
        // direct write that follows.
        for (const QString& text :
             {QStringLiteral("NET PAY 100.00"), QStringLiteral("Jos\u00e9 Pe\u00f1a NET"),
              QStringLiteral("NET PAY 200.00")}) {
            const QString file = dir.filePath(QStringLiteral("slip.pdf"));
            // Each document carries the id E1, the password pw1 and the text. The file is read
            // back with pw1 and must give the text unchanged.
            writer.write(PayslipDocument{QStringLiteral("E1"), QStringLiteral("pw1"), text, std::nullopt},
                         file);
            QCOMPARE(PdfReading(quorvel::test::readBytes(file), QStringLiteral("pw1")).text().trimmed(),
                     text);
            // Removing the file lets the next pass write the same name afresh.
            QFile::remove(file);
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because a QObject class is declared in
// this .cpp file.
QTEST_MAIN(TestDirectPayslipWriter)
#include "tst_DirectPayslipWriter.moc"
