/*
 * Checks that RtfBody::fromRtf turns RTF into readable text. plainText runs each data row through
 * it and expects Kind::Text with exactly the row's string. deEncapsulatesHtml passes an RTF body
 * that encapsulates HTML and expects Kind::Html with the HTML rebuilt. The rows cover code pages,
 * Unicode escapes with their fallbacks, groups that must contribute nothing, fields, escaped and
 * special characters, binary runs, and cut-off or empty input.
 */
#include "transport/mapi/msgfile/RtfBody.h"

#include <QTest>

using namespace quorvel::transport::mapi;

class TestRtfBody : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs, tables skipped")
            << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss "
                          "Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\r\n"
                          "\\pard\\plain\\f0\\fs20 Hello\\par\r\nWorld\\par}")
            << "Hello\nWorld\n";
        // Without \ansicpg, hex escapes are read as code page 1252. The next row shows
        // \ansicpg1251 switching the page used for the same kind of escape.
        QTest::newRow("cp1252 by default") << QByteArray("{\\rtf1\\ansi Gr\\'fc\\'dfe \\'80}")
                                           << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                                "e \xe2\x82\xac");
        QTest::newRow("ansicpg 1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}")
                                      << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8");
        // In code page 932 the two escapes together form one double-byte character, so the result
        // is one character followed by '!'.
        QTest::newRow("double-byte code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0!}") << QString::fromUtf8("\xe3\x81\x82!");
        QTest::newRow("unicode with one fallback")
            << QByteArray("{\\rtf1\\u8364?x}") << QString::fromUtf8("\xe2\x82\xacx");
        QTest::newRow("unicode with escaped fallbacks")
            << QByteArray("{\\rtf1\\uc2\\u8364\\'80\\'80x}") << QString::fromUtf8("\xe2\x82\xacx");
        QTest::newRow("negative unicode, no fallback")
            << QByteArray("{\\rtf1\\uc0\\u-3913 x}") << QString(QChar(0xF0B7)) + u'x';
        QTest::newRow("uc belongs to its group") << QByteArray("{\\rtf1{\\uc2\\u8364 ab}\\u8364 cd}")
                                                 << QString::fromUtf8("\xe2\x82\xac\xe2\x82\xac"
                                                                      "d");
        // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00 are the high and low halves of one
        // surrogate pair. Together they must give a single character.
        QTest::newRow("surrogate pair")
            << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QString::fromUtf8("\xf0\x9f\x98\x80");
        // Starred, info, stylesheet and header groups add no text, and neither does the nested
        // group inside the unknown one.
        QTest::newRow("destinations left out")
            << QByteArray("{\\rtf1{\\*\\generator Riched20;}{\\info{\\author X}}{\\stylesheet{\\s0 Normal;}}"
                          "{\\*\\unknown junk{\\nested more}}{\\header Page 1}Text}")
            << "Text";
        // Of a field, the instruction is dropped and only the result text appears.
        QTest::newRow("field shows its result")
            << QByteArray(
                   "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x.example\"}{\\fldrslt here}}.}")
            << "see here.";
        QTest::newRow("escaped characters") << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\~e}")
                                            << QString::fromUtf8("a{b}c\\d\xc2\xa0"
                                                                 "e");
        QTest::newRow("special words")
            << QByteArray("{\\rtf1 a\\tab b\\line c\\emdash d\\lquote e\\rquote\\bullet}")
            << QString::fromUtf8("a\tb\nc\xe2\x80\x94"
                                 "d\xe2\x80\x98"
                                 "e\xe2\x80\x99\xe2\x80\xa2");
        // \bin3 makes the next three bytes, }{}, raw data that is not read as group marks. The
        // following } then closes the picture group, and b still appears.
        QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a{\\pict\\bin3 }{}}b}") << "ab";
        // Unclosed groups, cut-off escapes and a lone trailing backslash keep the text read so far
        // instead of failing.
        QTest::newRow("unbalanced") << QByteArray("{\\rtf1 abc{\\b def") << "abcdef";
        QTest::newRow("cut-off escape") << QByteArray("{\\rtf1 a\\'f") << "a";
        QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 a\\") << "a";
        // Empty input still gives Kind::Text, with empty text.
        QTest::newRow("empty") << QByteArray() << "";
    }
    void plainText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        const RtfBody::Content content = RtfBody::fromRtf(rtf);
        QCOMPARE(content.kind, RtfBody::Kind::Text);
        QCOMPARE(content.text, text);
    }

    void deEncapsulatesHtml()
    {
        // As a mail client encapsulates <p>Grüße {x}</p>: tags in \htmltag groups, text between them,
        // RTF-only renderings in \htmlrtf runs (here a paragraph mark and a font table).
        const QByteArray rtf(
            "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
            "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}"
            "{\\*\\htmltag177 <style>p \\{color:red\\}</style>}{\\*\\htmltag1 </head>}\r\n"
            "{\\*\\htmltag50 <body>}\\htmlrtf {\\htmlrtf0\r\n"
            "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Gr\\'fc\\'dfe \\{x\\}\\htmlrtf\\par\\htmlrtf0}"
            "\\htmlrtf }\\htmlrtf0\r\n"
            "{\\*\\htmltag72 </p>}{\\*\\htmltag0 \\par }\r\n"
            "{\\*\\mhtmltag84 <a href=\"cid:x\">}"
            "{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}\\htmlrtf }\\htmlrtf0 }");
        // \fromhtml1 makes the result HTML. The \htmltag texts are copied with their escaped
        // braces made plain. The \par in \htmltag0 becomes CRLF. The \htmlrtf runs and the
        // \mhtmltag group add nothing.
        const RtfBody::Content content = RtfBody::fromRtf(rtf);
        QCOMPARE(content.kind, RtfBody::Kind::Html);
        QCOMPARE(content.text, QString::fromUtf8("<html><head><style>p {color:red}</style></head><body>"
                                                 "<p>Gr\xc3\xbc\xc3\x9f"
                                                 "e {x}</p>\r\n</body></html>"));
    }
};

QTEST_GUILESS_MAIN(TestRtfBody)
#include "tst_RtfBody.moc"
