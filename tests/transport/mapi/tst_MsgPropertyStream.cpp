/*
 * Checks MsgPropertyStream, which turns a PropertySet into a property stream and back. encode
 * takes a header kind and counters and returns the fixed-size entry table together with named
 * value streams. decode takes that table, the same header kind, a lookup that fetches value
 * streams by name, and a source name for its error text. The tests compare exact bytes, round-trip
 * a set through both calls, check which foreign entries decode skips or turns into error values,
 * and check that damaged input throws MapiError.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/MsgPropertyStream.h"

#include <QMap>
#include <QTest>
#include <QTimeZone>

using namespace quorvel::transport::mapi;

namespace {

using Header = MsgPropertyStream::Header;

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

// The map is captured by value, so the lookup outlives its argument; a missing name gives nullopt,
// which is distinct from an empty stream.
MsgPropertyStream::StreamLookup lookupIn(const QMap<QString, QByteArray>& streams)
{
    return [streams](const QString& name) -> std::optional<QByteArray> {
        if (!streams.contains(name))
            return std::nullopt;
        return streams.value(name);
    };
}

} // namespace

class TestMsgPropertyStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesHeaderEntriesAndValueStreams()
    {
        PropertySet properties;
        properties.set(PropertyValue::string(PR_SUBJECT_W, QStringLiteral("Hé")));
        properties.set(PropertyValue::integer(PR_MESSAGE_FLAGS, 9));
        properties.set(PropertyValue::time(PR_CLIENT_SUBMIT_TIME,
                                           QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc())));
        properties.set(PropertyValue::boolean(PR_HASATTACH, true));
        properties.set(PropertyValue::binary(PR_SENDER_SEARCH_KEY, QByteArray("\x01\x00\x02", 3)));

        // After the header, each property takes one 16-byte entry; only text and binary values go
        // to separate streams.
        const auto encoded = MsgPropertyStream::encode(properties, Header::TopLevelMessage, {3, 4, 1, 2});
        QCOMPARE(encoded.properties.toHex(' '),
                 hex("0000000000000000 03000000 04000000 01000000 02000000 0000000000000000"
                     "1F003700 06000000 06000000 00000000"  // text: size counts the 2-byte terminator
                     "0300070E 06000000 09000000 00000000"  // long inline
                     "40003900 06000000 0000056936C0D501"   // FILETIME of 2020-01-01 00:00 UTC
                     "0B001B0E 06000000 01000000 00000000"  // boolean inline
                     "02011D0C 06000000 03000000 00000000") // binary: its own size
                     .toHex(' '));
        // Only the string and the binary property get value streams, named after their property
        // tags in hex.
        QCOMPARE(encoded.streams.size(), 2);
        QCOMPARE(encoded.streams[0].name, QStringLiteral("__substg1.0_0037001F"));
        // The stream holds the text without the terminator that the entry's size counts.
        QCOMPARE(encoded.streams[0].bytes, hex("4800E900"));
        QCOMPARE(encoded.streams[1].name, QStringLiteral("__substg1.0_0C1D0102"));

        // A sub-object header is only eight bytes and carries no counters.
        const auto sub = MsgPropertyStream::encode({}, Header::SubObject, {});
        QCOMPARE(sub.properties, QByteArray(8, '\0'));
    }

    void decodeReadsBackWhatEncodeWrote()
    {
        PropertySet properties;
        properties.set(PropertyValue::string(PR_SUBJECT_W, QStringLiteral("Gehaltsabrechnung \u20ac")));
        properties.set(PropertyValue::string(PR_BODY, QStringLiteral("caf\u00e9")));
        properties.set(PropertyValue::integer(PR_MESSAGE_SIZE, -1));
        // changeType replaces the type part of a tag, giving an 8-byte integer property under this
        // property number.
        properties.set(PropertyValue::integer(changeType(0x0E080000, PT_I8), -2));
        properties.set(PropertyValue::error(PR_BODY_W, MAPI_E_NOT_ENOUGH_MEMORY));
        properties.set(PropertyValue::time(PR_MESSAGE_DELIVERY_TIME, QDateTime()));
        const auto encoded = MsgPropertyStream::encode(properties, Header::TopLevelMessage, {1, 2, 3, 4});
        QMap<QString, QByteArray> streams;
        for (const auto& s : encoded.streams)
            streams.insert(s.name, s.bytes);
        const auto decoded = MsgPropertyStream::decode(encoded.properties, Header::TopLevelMessage,
                                                       lookupIn(streams), QStringLiteral("test"));
        // The whole set must come back equal, including negative numbers, an error value and a
        // null time.
        QCOMPARE(decoded.properties, properties);
        // With counters 1, 2, 3 and 4 given to encode, nextRecipientId comes back as the first and
        // attachmentCount as the fourth.
        QCOMPARE(decoded.counters.nextRecipientId, 1u);
        QCOMPARE(decoded.counters.attachmentCount, 4u);
    }

    void decodeToleratesWhatOtherWritersDo()
    {
        const QByteArray header(8, '\0');
        const QByteArray stream =
            header + hex("1F003700 06000000 06000000 00000000") + // terminator kept in the stream
            hex("48000100 06000000 0000000000000000") +           // a GUID: passed over
            hex("1F101B0E 06000000 10000000 00000000") +          // multi-valued text: passed over
            hex("14000800 06000000 0000000001000000");            // 64-bit value past 32 bits
        const auto decoded = MsgPropertyStream::decode(
            stream, Header::SubObject,
            lookupIn({{QStringLiteral("__substg1.0_0037001F"), hex("48006900 0000")}}),
            QStringLiteral("test"));
        // Of the four entries only two remain, since the GUID and the multi-valued text are
        // skipped.
        QCOMPARE(decoded.properties.values().size(), 2);
        QCOMPARE(decoded.properties.string(PR_SUBJECT_W), QStringLiteral("Hi"));
        // The oversized 64-bit value keeps its property number but becomes an error value holding
        // MAPI_E_TOO_BIG.
        QCOMPARE(decoded.properties.get(changeType(0x00080000, PT_ERROR)).errorCode(), MAPI_E_TOO_BIG);
    }

    // Lengths in the expected text: 5 bytes is shorter than the 8-byte sub-object header, and 8
    // plus 10 gives 18 bytes, which ends inside the 16-byte entry.
    void decodeRefusesDamage_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QString>("fault");
        const QByteArray header(8, '\0');
        const QByteArray subjectEntry = hex("1F003700 06000000 06000000 00000000");
        QTest::newRow("shorter than its header") << QByteArray(5, '\0') << QByteArray() << "is 5 bytes long";
        QTest::newRow("cut inside an entry")
            << header + subjectEntry.left(10) << QByteArray() << "is 18 bytes long";
        QTest::newRow("size lies") << header + hex("1F003700 06000000 40000000 00000000") << hex("48006900")
                                   << "the property 0x0037001F claims 64 bytes, its stream holds 4";
        // UTF-16 text needs an even byte count; here the entry claims 5 bytes and the stream holds
        // 3.
        QTest::newRow("odd text") << header + hex("1F003700 06000000 05000000 00000000") << hex("480069")
                                  << "odd number of bytes";
        QTest::newRow("stream missing")
            << header + subjectEntry << QByteArray() << "has no stream __substg1.0_0037001F";
    }

    void decodeRefusesDamage()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, subject);
        QFETCH(QString, fault);
        QMap<QString, QByteArray> streams;
        // An empty subject column means no stream at all, so the lookup answers nullopt for it.
        if (!subject.isEmpty())
            streams.insert(QStringLiteral("__substg1.0_0037001F"), subject);
        try {
            MsgPropertyStream::decode(stream, Header::SubObject, lookupIn(streams),
                                      QStringLiteral("the file x.msg"));
            QFAIL("damage went unnoticed");
        } catch (const MapiError& error) {
            QCOMPARE(error.code(), MAPI_E_CORRUPT_DATA);
            // Besides the fault, the error text must carry the source name passed to decode.
            QVERIFY2(error.text().contains(QStringLiteral("the file x.msg")), qPrintable(error.text()));
            QVERIFY2(error.text().contains(fault), qPrintable(error.text()));
        }
    }

    void encodeRefusesATypeTheFileCannotHold()
    {
        PropertySet properties;
        properties.set(PropertyValue::integer(0x36010002 /* PT_SHORT */, 1));
        // encode throws rather than writing a property whose type it has no encoding for.
        QVERIFY_THROWS_EXCEPTION(MapiError, MsgPropertyStream::encode(properties, Header::SubObject, {}));
    }
};

QTEST_GUILESS_MAIN(TestMsgPropertyStream)
#include "tst_MsgPropertyStream.moc"
