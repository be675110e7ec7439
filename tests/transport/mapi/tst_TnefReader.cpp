/*
 * Tests TnefReader on TNEF streams built in memory by TnefWriter, and tests how MimeMessageReader
 * handles a TNEF attachment inside a MIME mail. payslipTnef builds one message from legacy
 * attributes, a MAPI property list and two attachments, and readsPropertiesAndAttachments checks
 * what the reader keeps. refusesDamagedStreams checks that each broken variant throws
 * MAPI_E_CORRUPT_DATA with a telling text. The last test checks that the MIME reader takes over a
 * readable TNEF part and keeps a damaged one as a plain file.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/msgfile/TnefReader.h"

#include <QTest>

using namespace quorvel::transport::mapi;

namespace {

// The low byte comes first, so le16(0x0001) gives 01 00.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

// Pads with zero bytes to a multiple of 4: 7 bytes become 8, and 8 stay 8.
QByteArray pad4(QByteArray bytes)
{
    while (bytes.size() % 4)
        bytes.append('\0');
    return bytes;
}

// Writes TNEF the way a mail client does:
//   stream    = 78 9F 3E 22 (signature 0x223E9F78, LE) | legacy key (2 bytes) | attribute*
//   attribute = level (01 message, 02 attachment) | id (LE32) | length (LE32) | data | checksum (LE16:
//               the sum of the data bytes mod 65536)
//   attMAPIProps / attAttachment data = count (LE32) | property*
//   property  = type (LE16) | id (LE16) | [named: GUID(16) | kind (LE32) | LE32 number or LE32 length +
//               UTF-16 name padded to 4] | value
//   value     = fixed types: the value padded to 4 (8 for 64-bit types); PT_STRING8, PT_UNICODE and
//               PT_BINARY: count (LE32, 1) | length (LE32) | bytes padded to 4. Multi-valued fixed
//               types: count (LE32) | values.
class TnefWriter {
public:
    // Every stream starts with the signature and the legacy key, 6 bytes in all, before the first
    // attribute.
    TnefWriter() : m_bytes(QByteArray::fromHex("789f3e22") + le16(0x0001)) {}

    TnefWriter& attribute(quint8 level, quint32 id, const QByteArray& data)
    {
        // The quint16 cast makes the sum wrap at 65536. Each byte is taken unsigned, so bytes from
        // 0x80 upward add their full value.
        quint16 sum = 0;
        for (char c : data)
            sum = quint16(sum + uchar(c));
        m_bytes += char(level) + le32(id) + le32(quint32(data.size())) + data + le16(sum);
        return *this;
    }

    QByteArray bytes() const { return m_bytes; }

    // Prefixes the already encoded properties with their count.
    static QByteArray props(const QList<QByteArray>& encoded)
    {
        QByteArray out = le32(quint32(encoded.size()));
        for (const QByteArray& p : encoded)
            out += p;
        return out;
    }
    // Writes type and id as LE16 values taken from the tag's low and high halves. Then come a
    // value count of 1, the unpadded length, and the padded bytes.
    static QByteArray variable(quint32 tag, const QByteArray& value)
    {
        return le16(quint16(tag & 0xFFFF)) + le16(quint16(tag >> 16)) + le32(1) +
               le32(quint32(value.size())) + pad4(value);
    }
    // A 4-byte fixed value, which needs no padding.
    static QByteArray longValue(quint32 tag, quint32 value)
    {
        return le16(quint16(tag & 0xFFFF)) + le16(quint16(tag >> 16)) + le32(value);
    }
    // UTF-16 text in host order with a two-byte terminator, used for PT_UNICODE values.
    static QByteArray utf16(const QString& text)
    {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) + QByteArray(2, '\0');
    }

private:
    QByteArray m_bytes;
};

constexpr quint32 attTnefVersion = 0x00089006;
constexpr quint32 attOemCodepage = 0x00069007;
constexpr quint32 attMessageClass = 0x00078008;
constexpr quint32 attSubject = 0x00018004;
constexpr quint32 attBody = 0x0002800C;
constexpr quint32 attMAPIProps = 0x00069003;
constexpr quint32 attAttachRendData = 0x00069002;
constexpr quint32 attAttachTitle = 0x00018010;
constexpr quint32 attAttachData = 0x0006800F;
constexpr quint32 attAttachment = 0x00069005;

const QByteArray kRtf("{\\rtf1\\ansi\\ansicpg1252 Gr\\'fc\\'dfe\\par}");
const QByteArray kPdf("%PDF-1.4 payslip");

QByteArray payslipTnef()
{
    // Message properties: the compressed RTF body, the 8-bit body (cp1252), a named property and a
    // multi-valued one that are passed over, and the message flags.
    const QByteArray named =
        le16(PT_LONG) + le16(0x8001) + QByteArray(16, '\x11') + le32(0) + le32(0x8520) + le32(7);
    // 0x1000 in the type marks the multi-valued form: a count of 2, then the values 1 and 2.
    const QByteArray multi = le16(PT_LONG | 0x1000) + le16(0x6700) + le32(2) + le32(1) + le32(2);
    // The named entry has kind 0, so a 32-bit number follows its GUID, then the value 7. The
    // reader must step over it and the multi-valued entry to reach PR_BODY and PR_MESSAGE_FLAGS
    // behind them.
    const QByteArray messageProps = TnefWriter::props({
        TnefWriter::variable(PR_RTF_COMPRESSED, CompressedRtf::compress(kRtf)),
        named,
        TnefWriter::variable(changeType(PR_BODY, PT_STRING8), QByteArray("Gr\xfc\xdf"
                                                                         "e\r\n",
                                                                         7) +
                                                                  '\0'),
        multi,
        TnefWriter::longValue(PR_MESSAGE_FLAGS, 0x11),
    });
    // The PDF's own properties: a UTF-16 long file name, and an 8-bit MIME tag that the reader
    // must return under the wide type.
    const QByteArray pdfProps = TnefWriter::props({
        TnefWriter::variable(PR_ATTACH_LONG_FILENAME_W,
                             TnefWriter::utf16(QString::fromUtf8("Abrechnung M\xc3\xa4rz.pdf"))),
        TnefWriter::variable(changeType(PR_ATTACH_MIME_TAG_W, PT_STRING8),
                             QByteArray("application/pdf") + '\0'),
    });
    const QByteArray rendering = QByteArray::fromHex("0100ffffffff0000000000000000"); // 14 bytes, unread
    // Each attAttachRendData comes before one attachment's attributes. The first attachment also
    // gets a property list; the second has only a title and data.
    return TnefWriter()
        .attribute(1, attTnefVersion, le32(0x00010000))
        .attribute(1, attOemCodepage, le32(1252) + le32(0))
        .attribute(1, attMessageClass, QByteArray("IPM.Microsoft Mail.Note") + '\0')
        .attribute(1, attSubject, QByteArray("Abrechnung M\xe4rz") + '\0')
        .attribute(1, attBody, QByteArray("old body") + '\0')
        .attribute(1, attMAPIProps, messageProps)
        .attribute(2, attAttachRendData, rendering)
        .attribute(2, attAttachTitle, QByteArray("ABRECH~1.PDF") + '\0')
        .attribute(2, attAttachData, kPdf)
        .attribute(2, attAttachment, pdfProps)
        .attribute(2, attAttachRendData, rendering)
        .attribute(2, attAttachTitle, QByteArray("notes.txt") + '\0')
        .attribute(2, attAttachData, QByteArray("a\r\nb"))
        .bytes();
}

// Overwrites one byte, so a checksum or level byte is spoiled without changing the stream's
// length.
QByteArray withChecksumAt(QByteArray tnef, qsizetype at, char value)
{
    tnef[at] = value;
    return tnef;
}

} // namespace

class TestTnefReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsPropertiesAndAttachments()
    {
        const MapiMessage m = TnefReader::read(payslipTnef());
        const PropertySet& p = m.properties;
        QCOMPARE(CompressedRtf::decompress(p.binary(PR_RTF_COMPRESSED)), kRtf);
        // attBody first, then the 8-bit PR_BODY of the property list, decoded by the code page.
        QCOMPARE(p.string(PR_BODY_W), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                        "e\r\n"));
        // The 8-bit body is turned into PR_BODY_W and is not kept under its own tag.
        QVERIFY(!p.has(changeType(PR_BODY, PT_STRING8)));
        // The 8-bit subject is decoded with the code page from attOemCodepage, here 1252.
        QCOMPARE(p.string(PR_SUBJECT_W), QString::fromUtf8("Abrechnung M\xc3\xa4rz"));
        QCOMPARE(p.string(PR_MESSAGE_CLASS_W), QStringLiteral("IPM.Microsoft Mail.Note"));
        QCOMPARE(p.integer(PR_MESSAGE_FLAGS), 0x11);
        // Neither the named nor the multi-valued property from the list is kept.
        QVERIFY(!p.has(PropertyTag(0x8001) << 16 | PT_LONG));
        QVERIFY(!p.has(PropertyTag(0x6700) << 16 | PT_LONG));
        QVERIFY(m.recipients.isEmpty());

        QCOMPARE(m.attachments.size(), 2);
        const PropertySet& pdf = m.attachments[0].properties;
        // Attachments are numbered from 0 in stream order and are marked as by value.
        QCOMPARE(pdf.integer(PR_ATTACH_NUM), 0);
        QCOMPARE(pdf.integer(PR_ATTACH_METHOD), ATTACH_BY_VALUE);
        // The title attribute gives the short name. The long name from the property list also
        // becomes the display name.
        QCOMPARE(pdf.string(PR_ATTACH_FILENAME_W), QStringLiteral("ABRECH~1.PDF"));
        QCOMPARE(pdf.string(PR_ATTACH_LONG_FILENAME_W), QString::fromUtf8("Abrechnung M\xc3\xa4rz.pdf"));
        QCOMPARE(pdf.string(PR_DISPLAY_NAME_W), QString::fromUtf8("Abrechnung M\xc3\xa4rz.pdf"));
        QCOMPARE(pdf.string(PR_ATTACH_MIME_TAG_W), QStringLiteral("application/pdf"));
        QCOMPARE(pdf.binary(PR_ATTACH_DATA_BIN), kPdf);
        // The size comes from the data: kPdf is 16 bytes.
        QCOMPARE(pdf.integer(PR_ATTACH_SIZE), qint32(kPdf.size()));
        const PropertySet& notes = m.attachments[1].properties;
        QCOMPARE(notes.integer(PR_ATTACH_NUM), 1);
        // Without a property list, the title also serves as the long name.
        QCOMPARE(notes.string(PR_ATTACH_LONG_FILENAME_W), QStringLiteral("notes.txt"));
        QCOMPARE(notes.binary(PR_ATTACH_DATA_BIN), QByteArray("a\r\nb"));
    }

    void refusesDamagedStreams_data()
    {
        QTest::addColumn<QByteArray>("tnef");
        QTest::addColumn<QString>("says");
        const QByteArray good = payslipTnef();
        QTest::newRow("empty") << QByteArray() << "signature";
        // Only the first six bytes change, so a valid attribute sequence sits behind a wrong
        // signature.
        QTest::newRow("wrong signature") << QByteArray("PK\x03\x04\x00\x00", 6) + good.mid(6) << "signature";
        // Dropping the last three bytes removes the final checksum and one byte of the data before
        // it.
        QTest::newRow("cut inside an attribute") << good.left(good.size() - 3) << "ends at byte";
        // 6 + 5 bytes keep the first attribute's level and id but stop before its length.
        QTest::newRow("cut inside an attribute header") << good.left(6 + 5) << "ends at byte";
        // The first attribute's checksum sits after 6 + 1 + 4 + 4 + 4 bytes; the first two end at byte 40.
        QTest::newRow("checksum") << withChecksumAt(good, 19, 0x7F) << "checksum of attribute 0x00089006";
        // Byte 6 is the first attribute's level. The writer uses only 1 and 2, and 3 must be
        // refused.
        QTest::newRow("level") << withChecksumAt(good, 6, 0x03) << "level 3";
        const auto oneAttribute = [](quint32 id, const QByteArray& data) {
            return TnefWriter().attribute(1, id, data).bytes();
        };
        // The list claims a million properties but holds no bytes for even one.
        QTest::newRow("more properties than bytes")
            << oneAttribute(attMAPIProps, le32(1000000)) << "ends at byte";
        // A single PT_BINARY value whose length, 0xFFFFFFF0, lies far beyond the attribute. It
        // must be reported as running past the end.
        QTest::newRow("value longer than the list")
            << oneAttribute(attMAPIProps,
                            le32(1) + le16(PT_BINARY) + le16(0x1009) + le32(1) + le32(0xFFFFFFF0))
            << "ends at byte";
        // 0x0099 is not a type the reader knows, and the error text must quote it.
        QTest::newRow("unknown type")
            << oneAttribute(attMAPIProps, le32(1) + le16(0x0099) + le16(0x1000)) << "unknown type 0x0099";
        // A named property whose kind is 5, which is neither the number kind nor the name kind in
        // the writer's layout.
        QTest::newRow("named property of unknown kind")
            << oneAttribute(attMAPIProps,
                            le32(1) + le16(PT_LONG) + le16(0x8000) + QByteArray(16, '\0') + le32(5))
            << "kind 5";
    }
    void refusesDamagedStreams()
    {
        QFETCH(QByteArray, tnef);
        QFETCH(QString, says);
        try {
            TnefReader::read(tnef);
            QFAIL("no error");
        } catch (const MapiError& error) {
            // Every damaged variant gives the same code; only the text tells them apart.
            QCOMPARE(error.code(), MAPI_E_CORRUPT_DATA);
            QVERIFY2(error.text().contains(says), qPrintable(error.text()));
        }
    }

    void theMessageReaderTakesItsRtfBodyAndAttachments()
    {
        const auto mail = [](const QByteArray& tnef) {
            // Base64 is split into 76-character lines. The first CRLF goes in at 76, and each
            // later one 78 bytes on, counting the two already inserted.
            QByteArray base64 = tnef.toBase64();
            for (qsizetype i = 76; i < base64.size(); i += 78)
                base64.insert(i, "\r\n");
            return QByteArray("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                              "Content-Type: text/plain\r\n\r\nplain body\r\n--b\r\n"
                              "Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n") +
                   base64 + "\r\n--b--\r\n";
        };
        // The MIME text part is read first; the TNEF part then supplies the RTF body and the
        // attachments.
        const MapiMessage m = MimeMessageReader::read(mail(payslipTnef()), {});
        QCOMPARE(CompressedRtf::decompress(m.properties.binary(PR_RTF_COMPRESSED)), kRtf);
        QCOMPARE(m.properties.string(PR_BODY_W), QStringLiteral("plain body")); // the MIME text stays first
        // The winmail.dat part itself does not appear; its two attachments take its place.
        QCOMPARE(m.attachments.size(), 2);
        QCOMPARE(m.attachments[0].properties.string(PR_ATTACH_LONG_FILENAME_W),
                 QString::fromUtf8("Abrechnung M\xc3\xa4rz.pdf"));
        QCOMPARE(m.attachments[0].properties.string(PR_ATTACH_MIME_TAG_W), QStringLiteral("application/pdf"));
        QCOMPARE(m.attachments[1].properties.integer(PR_ATTACH_NUM), 1);
        // notes.txt has no MIME tag in the TNEF, so application/octet-stream is filled in.
        QCOMPARE(m.attachments[1].properties.string(PR_ATTACH_MIME_TAG_W),
                 QStringLiteral("application/octet-stream"));
        QVERIFY(m.properties.boolean(PR_HASATTACH));

        // Damaged TNEF is kept as the file it is.
        const MapiMessage damaged = MimeMessageReader::read(mail(payslipTnef().left(45)), {});
        QVERIFY(!damaged.properties.has(PR_RTF_COMPRESSED));
        QCOMPARE(damaged.attachments.size(), 1);
        QCOMPARE(damaged.attachments[0].properties.string(PR_ATTACH_FILENAME_W),
                 QStringLiteral("winmail.dat"));
        QCOMPARE(damaged.attachments[0].properties.binary(PR_ATTACH_DATA_BIN), payslipTnef().left(45));
    }
};

QTEST_GUILESS_MAIN(TestTnefReader)
#include "tst_TnefReader.moc"
