/*
 * Tests for the compressed RTF body of a message: reading and writing the compressed and
 * uncompressed forms, leaving bodies alone where they came already compressed or damaged, and
 * refusing damaged streams with a corrupt-data MapiError. Helper functions build headers by hand.
 * Each damaged case differs from a valid stream in one field, so the error text it checks points
 * at that one field.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quorvel::transport::mapi;

namespace {

// Writes the value as four bytes, least significant first; for example 45 gives 2d 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

// A compressed stream around hand-made contents, with a correct header (unless the caller spoils it).
QByteArray lzfu(const QByteArray& contents, quint32 rawSize)
{
    // The size field counts everything after itself: the raw size, the form tag and the CRC (12
    // bytes) plus the contents. The CRC is taken over the contents only.
    return le32(quint32(contents.size() + 12)) + le32(rawSize) + QByteArray("LZFu") +
           le32(CompressedRtf::crc(contents.constData(), contents.size())) + contents;
}

// The two worked examples of the format's documentation, byte for byte.
const QByteArray kExampleSimple = QByteArray::fromHex("2d0000002b0000004c5a4675f1c5c7a7" // header
                                                      "03000a0072637067313235"           // run 1
                                                      "42320af32068656c0900206277"       // run 2
                                                      "05b06c647d0a800fa0");             // run 3, end
const QByteArray kExampleSimpleRtf("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
const QByteArray kExampleCrossing =
    QByteArray::fromHex("1a0000001c0000004c5a4675e2d44b51410004205758595a0d6e7d010eb0");
const QByteArray kExampleCrossingRtf("{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");

} // namespace

class TestCompressedRtf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decompressesTheDocumentedExamples()
    {
        // 16 header bytes plus 33 bytes of contents.
        QCOMPARE(kExampleSimple.size(), 49);
        QCOMPARE(CompressedRtf::decompress(kExampleSimple), kExampleSimpleRtf);
        // Its one reference reads bytes that the same reference is still writing.
        QCOMPARE(CompressedRtf::decompress(kExampleCrossing), kExampleCrossingRtf);
        // The uncompressed form: size 40 is 28 + 12, raw size 28 is the length of
        // kExampleCrossingRtf, and the CRC field is left 0.
        const QByteArray mela = le32(40) + le32(28) + QByteArray("MELA") + le32(0) + kExampleCrossingRtf;
        QCOMPARE(CompressedRtf::decompress(mela), kExampleCrossingRtf);
        // The stored form must match the hand-built one byte for byte, including its zero CRC.
        QCOMPARE(CompressedRtf::storeUncompressed(kExampleCrossingRtf), mela);
        // The compressor finds the same longest matches as the documented one.
        QCOMPARE(CompressedRtf::compress(kExampleSimpleRtf).toHex(), kExampleSimple.toHex());
        QCOMPARE(CompressedRtf::compress(kExampleCrossingRtf).toHex(), kExampleCrossing.toHex());
    }

    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("{");
        QTest::newRow("documented example") << kExampleSimpleRtf;
        // 100 equal bytes cannot be covered by one reference, so the compressor must chain
        // several.
        QTest::newRow("run longer than one reference") << QByteArray(100, 'a');
        QByteArray allBytes;
        for (int i = 0; i < 256; ++i)
            allBytes.append(char(i));
        QTest::newRow("every byte value") << allBytes.repeated(3);
        // Longer than the dictionary, so slots are overwritten and references wrap past its end.
        QByteArray document("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\r\n");
        for (int i = 0; i < 2000; ++i)
            document +=
                "\\par \\pard\\plain\\f0\\fs20 Payslip line " + QByteArray::number(i * 7919 % 1000) + "\r\n";
        document += "}";
        QTest::newRow("long document") << document;
        // 70000 random bytes from a fixed seed, so every run gets the same data; this row is
        // exempt from the size check in roundTrips.
        QByteArray noise(70000, Qt::Uninitialized);
        QRandomGenerator random(42);
        for (char& c : noise)
            c = char(random.bounded(256));
        QTest::newRow("incompressible") << noise;
    }
    void roundTrips()
    {
        QFETCH(QByteArray, rtf);
        const QByteArray compressed = CompressedRtf::compress(rtf);
        QCOMPARE(compressed.mid(8, 4), QByteArray("LZFu"));
        QCOMPARE(CompressedRtf::decompress(compressed), rtf);
        // Large inputs other than noise must shrink below a third. The long document is about 100
        // KB of near-repeated lines.
        if (rtf.size() > 10000 && !QByteArray(QTest::currentDataTag()).startsWith("incompressible"))
            QVERIFY2(compressed.size() < rtf.size() / 3, QByteArray::number(compressed.size()));
    }

    // A body kept as read (uncompressed) is compressed where an Outlook message file is written; a body
    // that came compressed, or damaged, is written as it came.
    void messageFilesGetTheBodyCompressed()
    {
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}} Payslip {\\b March} 2026\\par}";
        const QByteArray compressed = CompressedRtf::compress(rtf);
        QCOMPARE(CompressedRtf::compressStored(CompressedRtf::storeUncompressed(rtf)), compressed);
        QCOMPARE(CompressedRtf::compressStored(compressed), compressed);
        const QByteArray damaged = CompressedRtf::storeUncompressed(rtf).left(20);
        QCOMPARE(CompressedRtf::compressStored(damaged), damaged);

        MapiMessage message;
        message.properties.set(
            PropertyValue::binary(PR_RTF_COMPRESSED, CompressedRtf::storeUncompressed(rtf)));
        const MapiMessage written = OutlookMsgFile::read(OutlookMsgFile::toBytes(message));
        QCOMPARE(written.properties.binary(PR_RTF_COMPRESSED), compressed);
    }

    void refusesDamagedStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QByteArray() << "header is cut off";
        QTest::newRow("header cut off") << kExampleSimple.left(15) << "header is cut off";
        // 40 of 49 bytes: the header promises 45 bytes after the size field, but only 36 follow.
        QTest::newRow("data cut off") << kExampleSimple.left(40) << "the property holds";
        QByteArray smallSize = kExampleSimple;
        // 5 is smaller than the 12 bytes that must follow the size field.
        smallSize[0] = 5;
        QTest::newRow("size below the header") << smallSize << "header gives 5 bytes";
        QByteArray magic = kExampleSimple;
        magic[8] = 'X';
        QTest::newRow("unknown form") << magic << "unknown form";
        QByteArray flipped = kExampleSimple;
        // A flipped bit in the contents, with the header untouched, changes only the CRC.
        flipped[30] = char(flipped[30] ^ 0x01);
        QTest::newRow("CRC mismatch") << flipped << "CRC";
        // Contents shortened without a closing reference, with size and CRC set right: still short.
        const QByteArray contents = kExampleSimple.mid(16);
        // The contents of the simple example decompress to 43 bytes, the length of
        // kExampleSimpleRtf. These rows keep that data and change only the announced raw size or
        // the contents' length.
        QTest::newRow("ends early") << lzfu(contents.left(19), 43) << "ends after";
        QTest::newRow("closing reference before raw size") << lzfu(contents, 60) << "ends after 43 of 60";
        QTest::newRow("more than raw size") << lzfu(contents, 20) << "more than the 20 bytes";
        // Control 0x01: one reference, slot 2048 (never written: only 207 + 0 bytes are), length 2.
        QTest::newRow("reference to unwritten slot")
            << lzfu(QByteArray::fromHex("018000"), 2) << "past the bytes";
        QTest::newRow("reference cut off") << lzfu(QByteArray::fromHex("0100"), 2) << "cut off";
        const QByteArray shortMela = le32(14) + le32(5) + QByteArray("MELA") + le32(0) + QByteArray("ab");
        QTest::newRow("uncompressed shorter than raw size") << shortMela << "2 of 5";
    }
    void refusesDamagedStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, says);
        try {
            CompressedRtf::decompress(stream);
            QFAIL("no error");
        } catch (const MapiError& error) {
            // Every kind of damage gives the same code; only the text says which check failed.
            QCOMPARE(error.code(), MAPI_E_CORRUPT_DATA);
            QVERIFY2(error.text().contains(says), qPrintable(error.text()));
        }
    }

    void aHugeRawSizeDoesNotReserveIt()
    {
        // Announces 4 GiB but holds two bytes: refused as short, without allocating the announced size.
        const QByteArray stream = lzfu(QByteArray::fromHex("00414280"), 0xFFFFFFF0u);
        // The contents are so short that a decoder that reserved the raw size first would try to
        // reserve nearly 4 GiB.
        QVERIFY_THROWS_EXCEPTION(MapiError, CompressedRtf::decompress(stream));
    }
};

QTEST_GUILESS_MAIN(TestCompressedRtf)
#include "tst_CompressedRtf.moc"
