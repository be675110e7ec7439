// GMime uses GLib, whose "signals" members clash with Qt's keyword macro: it comes first.
#include "support/FileMode.h"
#include "support/TestFiles.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>
#include <functional>
#include <gmime/gmime.h>
#include <memory>

using namespace quorvel::transport::mapi;

namespace {

// The subject and body carry non-ASCII characters, so the UTF-16 streams are exercised beyond
// plain ASCII. The subject's length also fixes the expected stream size in the layout test and in
// the damaged-entry rows.
const QString kSubject = QStringLiteral("Payslip März 2024 – Ahmad Ismail");
const QString kBody = QStringLiteral("Dear Ahmad,\r\nyour payslip for March is attached.\r\nPayroll office");

// Builds the attachment payload: a 9-byte header and then 3000 bytes that cycle through 0 to 255.
// It is called again wherever the expected bytes or stream size are needed, so writer input and
// expectations cannot drift apart.
QByteArray pdfBytes()
{
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i) // past the 4096-byte mini-stream limit, with every byte value
        bytes.append(static_cast<char>(i % 256));
    return bytes;
}

// Builds a by-value attachment of eight properties. The name fills the short, long and display
// name properties, and the size is the data's length cast to 32 bits. The caller supplies the
// number, MIME tag and bytes.
MapiAttachment attachment(int number, const QString& name, const QString& mime, const QByteArray& data)
{
    MapiAttachment a;
    a.properties.set(PropertyValue::integer(PR_ATTACH_NUM, number));
    a.properties.set(PropertyValue::integer(PR_ATTACH_METHOD, ATTACH_BY_VALUE));
    a.properties.set(PropertyValue::string(PR_ATTACH_FILENAME_W, name));
    a.properties.set(PropertyValue::string(PR_ATTACH_LONG_FILENAME_W, name));
    a.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
    a.properties.set(PropertyValue::integer(PR_ATTACH_SIZE, static_cast<qint32>(data.size())));
    a.properties.set(PropertyValue::string(PR_ATTACH_MIME_TAG_W, mime));
    a.properties.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, data));
    return a;
}

// Builds an SMTP recipient of exactly four properties. That count is why the layout test expects a
// recipient property stream of 8 + 16 * 4 = 72 bytes.
MapiRecipient recipient(const QString& name, const QString& address, qint32 type)
{
    MapiRecipient r;
    r.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
    r.properties.set(PropertyValue::string(PR_EMAIL_ADDRESS_W, address));
    r.properties.set(PropertyValue::string(PR_ADDRTYPE_W, QStringLiteral("SMTP")));
    r.properties.set(PropertyValue::integer(PR_RECIPIENT_TYPE, type));
    return r;
}

// A payslip mail with a value of every type the file holds, two recipients and two attachments.
MapiMessage payslipMessage()
{
    MapiMessage m;
    PropertySet& p = m.properties;
    p.set(PropertyValue::string(PR_MESSAGE_CLASS_W, QStringLiteral("IPM.Note")));
    p.set(PropertyValue::string(PR_SUBJECT_W, kSubject));
    p.set(PropertyValue::string(PR_BODY_W, kBody));
    // PR_BODY is the 8-bit string type. Its 16 characters are expected as a 16-byte stream in the
    // layout test, one byte per character and no terminator.
    p.set(PropertyValue::string(PR_BODY, QStringLiteral("8-bit copy: caf\u00e9")));
    p.set(PropertyValue::string(PR_SENDER_NAME_W, QStringLiteral("Payroll")));
    p.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, QStringLiteral("payroll@quorvel.example")));
    p.set(PropertyValue::integer(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT | MSGFLAG_HASATTACH));
    // A negative 32-bit size and, two lines down, a negative 64-bit value check that signed values
    // come back unchanged.
    p.set(PropertyValue::integer(PR_MESSAGE_SIZE, -5));
    p.set(PropertyValue::boolean(PR_HASATTACH, true));
    p.set(PropertyValue::boolean(PR_RTF_IN_SYNC, false));
    // The 250 milliseconds test sub-second precision, since the round trip compares every value
    // for equality.
    p.set(PropertyValue::time(PR_CLIENT_SUBMIT_TIME,
                              QDateTime(QDate(2024, 3, 28), QTime(9, 15, 30, 250), QTimeZone::utc())));
    p.set(PropertyValue::integer(changeType(0x0E080000, PT_I8), -70000));
    // The explicit length keeps the embedded NUL bytes, which reading the literal as a C string
    // would cut off.
    p.set(PropertyValue::binary(PR_SENDER_SEARCH_KEY, QByteArray("SMTP:PAYROLL@QUORVEL.EXAMPLE\0", 30)));
    // An empty string and an error value are edge cases the reader must give back as they were,
    // rather than drop.
    p.set(PropertyValue::string(PR_DISPLAY_TO_W, QString()));
    p.set(PropertyValue::error(PR_RTF_COMPRESSED, MAPI_E_NOT_FOUND));
    m.recipients = {
        recipient(QStringLiteral("Ahmad Ismail"), QStringLiteral("ahmad.ismail@staff.example"), MAPI_TO),
        recipient(QStringLiteral("HR"), QStringLiteral("hr@quorvel.example"), MAPI_CC)};
    m.attachments = {
        attachment(0, QStringLiteral("Payslip_2024-03.pdf"), QStringLiteral("application/pdf"), pdfBytes()),
        attachment(1, QStringLiteral("Notes.txt"), QStringLiteral("text/plain"), QByteArray("line one\r\n"))};
    return m;
}

// Four little-endian bytes, used to build the byte patterns the damaged-file rows search for.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Directory entry names are UTF-16 little-endian. QString::utf16 gives host order, which matches
// on little-endian machines.
QByteArray utf16Name(const QString& name)
{
    return QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
}

// Replaces the one occurrence of `from` in the file's bytes; fails the test when there is not exactly one.
QByteArray patched(QByteArray file, const QByteArray& from, const QByteArray& to)
{
    // The second search starts one byte after the first hit, so even an overlapping second
    // occurrence counts as a duplicate.
    const qsizetype at = file.indexOf(from);
    if (at < 0 || file.indexOf(from, at + 1) >= 0)
        qFatal("the bytes to patch are not in the file exactly once");
    return file.replace(at, from.size(), to);
}

// A minimal compound-file directory reader, independent of libgsf, to see what a reader of the format
// finds: every directory entry's name, type (1 storage, 2 stream, 5 root), class id and size.
struct DirectoryEntry {
    QString name;
    int type;
    QByteArray classId;
    quint64 size;
};

// Reads header fields at fixed offsets and builds the FAT from the sector numbers the header
// itself lists, at most 109 of them. It then follows the directory chain through that FAT.
QList<DirectoryEntry> compoundDirectory(const QByteArray& file)
{
    const auto* d = file.constData();
    // The sector size is stored as a power of two. A shift of 9 gives 1 << 9 = 512 bytes, which
    // holds four 128-byte directory entries.
    const quint32 sectorSize = 1u << qFromLittleEndian<quint16>(d + 0x1E);
    const quint32 fatSectors = qFromLittleEndian<quint32>(d + 0x2C);
    QList<quint32> fat;
    for (quint32 i = 0; i < fatSectors && i < 109; ++i) {
        const quint32 sector = qFromLittleEndian<quint32>(d + 0x4C + 4 * i);
        // Sector n starts at (n + 1) * sectorSize because the header fills the first sector-sized
        // block. With 512-byte sectors, sector 0 begins at byte 512.
        for (quint32 k = 0; k < sectorSize / 4; ++k)
            fat.append(qFromLittleEndian<quint32>(d + (sector + 1) * sectorSize + 4 * k));
    }
    QList<DirectoryEntry> entries;
    quint32 sector = qFromLittleEndian<quint32>(d + 0x30);
    // The walk ends when the next sector number is not an index into the FAT. guard caps it at
    // 1000 sectors, so a looping chain cannot hang the test.
    for (int guard = 0; sector < static_cast<quint32>(fat.size()) && guard < 1000;
         ++guard, sector = fat.at(sector)) {
        for (quint32 off = 0; off < sectorSize; off += 128) {
            const char* e = d + (sector + 1) * sectorSize + off;
            const int type = static_cast<unsigned char>(e[0x42]);
            // Type 0 marks an unused slot. Skipping it leaves only storages, streams and the root
            // in entries.
            if (type == 0)
                continue;
            // The length is in bytes and includes the terminator. For example, 40 bytes give 40 /
            // 2 - 1 = 19 characters, the length of __nameid_version1.0. qMax keeps a zero length
            // from going negative.
            const int nameBytes = qFromLittleEndian<quint16>(e + 0x40);
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(e), qMax(0, nameBytes / 2 - 1));
            // The class id is taken as the 16 raw bytes at 0x50, and the size as the 64-bit value
            // at 0x78.
            entries.append({name, type, QByteArray(e + 0x50, 16), qFromLittleEndian<quint64>(e + 0x78)});
        }
    }
    return entries;
}

// A deleter for std::unique_ptr, so each GMime object is released with g_object_unref on every
// return path.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// What msgconvert made of a .msg: subject, plain body, attachments by file name.
struct ConvertedMail {
    QString subject;
    QString plainBody;
    QMap<QString, QByteArray> attachments;
};

// Writes the part's decoded content into a memory stream. The bytes are copied into a QByteArray
// while the stream is still alive, because out is unreferenced when the function returns.
QByteArray decodedContent(GMimePart* part)
{
    std::unique_ptr<GMimeStream, GObjectUnref> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

ConvertedMail parseMail(const QByteArray& eml)
{
    // GMime is initialised before any stream or parser is created.
    g_mime_init();
    std::unique_ptr<GMimeStream, GObjectUnref> stream(
        g_mime_stream_mem_new_with_buffer(eml.constData(), static_cast<size_t>(eml.size())));
    std::unique_ptr<GMimeParser, GObjectUnref> parser(g_mime_parser_new_with_stream(stream.get()));
    std::unique_ptr<GMimeMessage, GObjectUnref> message(
        g_mime_parser_construct_message(parser.get(), nullptr));
    ConvertedMail mail;
    // If the text does not parse as a message the result stays empty, so the later comparisons
    // fail instead of crashing.
    if (!message)
        return mail;
    mail.subject = QString::fromUtf8(g_mime_message_get_subject(message.get()));
    // The callback visits every part and skips containers. A part with a file name becomes an
    // attachment under that name. A text/plain part without one becomes the body, and the last
    // such part wins.
    g_mime_message_foreach(
        message.get(),
        [](GMimeObject*, GMimeObject* object, gpointer data) {
            auto* mail = static_cast<ConvertedMail*>(data);
            if (!GMIME_IS_PART(object))
                return;
            GMimePart* part = GMIME_PART(object);
            const char* fileName = g_mime_part_get_filename(part);
            if (fileName)
                mail->attachments.insert(QString::fromUtf8(fileName), decodedContent(part));
            else if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "plain"))
                mail->plainBody = QString::fromUtf8(decodedContent(part));
        },
        &mail);
    return mail;
}

QString normalisedLines(QString text)
{
    // Line ends become LF and outer whitespace is trimmed. This way CRLF in the source, or a
    // converter's line-end choice, does not count as a difference.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

} // namespace

class TestOutlookMsgFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsEveryValueRecipientAndAttachment()
    {
        const MapiMessage original = payslipMessage();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("payslip.msg"));
        OutlookMsgFile::write(original, path);
        const MapiMessage back = OutlookMsgFile::read(path);
        // Equal counts plus a lookup of every original tag prove the reader neither adds nor loses
        // a property.
        QCOMPARE(back.properties.values().size(), original.properties.values().size());
        for (const PropertyValue& value : original.properties.values())
            QCOMPARE(back.properties.get(value.tag()), value);
        QCOMPARE(back.recipients, original.recipients);
        QCOMPARE(back.attachments, original.attachments);

        // An empty message must also survive the trip through toBytes and read.
        QVERIFY(OutlookMsgFile::read(OutlookMsgFile::toBytes({})) == MapiMessage{});
    }

    // Checked with a reader of its own, so that a libgsf quirk on both sides of the round trip shows.
    void compoundLayoutIsTheOutlookOne()
    {
        const QByteArray file = OutlookMsgFile::toBytes(payslipMessage());
        // The bytes must open with the eight signature bytes of a compound file.
        QVERIFY(file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        const QList<DirectoryEntry> entries = compoundDirectory(file);
        const auto has = [&](const char* name, int type, qint64 size) {
            return std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& e) {
                return e.name == QLatin1String(name) && e.type == type &&
                       (size < 0 || qint64(e.size) == size);
            });
        };

        // The first directory entry is the root, type 5, and it must carry this class id.
        QCOMPARE(entries.front().type, 5);
        QCOMPARE(entries.front().classId.toHex().toUpper(), QByteArray("0B0D020000000000C000000000000046"));

        // Each row names an entry that must exist with that type and, unless size is -1, that
        // exact size. The rows cover three empty streams in the named-property storage, one
        // storage per recipient and attachment numbered from 0, the subject, the 16-byte 8-bit
        // body and the PDF data.
        const struct {
            const char* name;
            int type;
            qint64 size; // -1: not checked
        } expected[] = {
            {"__nameid_version1.0", 1, -1},
            {"__substg1.0_00020102", 2, 0},
            {"__substg1.0_00030102", 2, 0},
            {"__substg1.0_00040102", 2, 0},
            {"__recip_version1.0_#00000000", 1, -1},
            {"__recip_version1.0_#00000001", 1, -1},
            {"__attach_version1.0_#00000000", 1, -1},
            {"__attach_version1.0_#00000001", 1, -1},
            {"__substg1.0_0037001F", 2, kSubject.size() * 2}, // no terminator in the stream
            {"__substg1.0_1000001E", 2, 16},
            {"__substg1.0_37010102", 2, pdfBytes().size()},
        };
        for (const auto& e : expected)
            QVERIFY2(has(e.name, e.type, e.size), e.name);
        // Top level: 32-byte header and one 16-byte entry a property; recipients and attachments: 8 bytes.
        const qint64 props = qint64(payslipMessage().properties.values().size());
        const auto propertyStreams =
            std::count_if(entries.begin(), entries.end(), [](const DirectoryEntry& e) {
                return e.name == QLatin1String("__properties_version1.0");
            });
        // Five property streams: the message's own, plus one per recipient and one per attachment.
        QCOMPARE(propertyStreams, 5);
        QVERIFY(std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& e) {
            return e.name == QLatin1String("__properties_version1.0") && qint64(e.size) == 32 + 16 * props;
        }));
        QVERIFY(std::any_of(entries.begin(), entries.end(), [](const DirectoryEntry& e) {
            return e.name == QLatin1String("__properties_version1.0") && e.size == 8 + 16 * 4; // a recipient
        }));
    }

    void msgconvertReadsSubjectBodyAndAttachments()
    {
        // The test relies on an external converter, so it is skipped rather than failed when the
        // converter is not on PATH.
        const QString msgconvert = QStandardPaths::findExecutable(QStringLiteral("msgconvert"));
        if (msgconvert.isEmpty())
            QSKIP("msgconvert (libemail-outlook-message-perl) is not installed");
        QTemporaryDir dir;
        const QString msg = dir.filePath(QStringLiteral("payslip.msg"));
        const QString eml = dir.filePath(QStringLiteral("payslip.eml"));
        OutlookMsgFile::write(payslipMessage(), msg);

        QProcess convert;
        convert.start(msgconvert, {QStringLiteral("--outfile"), eml, msg});
        // Waits up to 60 seconds; a converter that hangs fails the test.
        QVERIFY(convert.waitForFinished(60000));
        // On a non-zero exit, the converter's standard error becomes the failure message.
        QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());

        const ConvertedMail mail = parseMail(quorvel::test::readBytes(eml));
        QCOMPARE(mail.subject, kSubject);
        QCOMPARE(normalisedLines(mail.plainBody), normalisedLines(kBody));
        // QMap keys come sorted, so Notes.txt precedes Payslip_2024-03.pdf whatever order the
        // converter used.
        QCOMPARE(mail.attachments.keys(),
                 QStringList({QStringLiteral("Notes.txt"), QStringLiteral("Payslip_2024-03.pdf")}));
        // Comparing the decoded bytes catches any change to the binary payload, including the byte
        // values that a text conversion would alter.
        QCOMPARE(mail.attachments.value(QStringLiteral("Payslip_2024-03.pdf")), pdfBytes());
        QCOMPARE(mail.attachments.value(QStringLiteral("Notes.txt")), QByteArray("line one\r\n"));
    }

    void writeIsOwnerOnlyAndReplacesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("payslip.msg"));
        // The old file is 100000 bytes, larger than the new one. Any leftover tail would make the
        // byte comparison below fail.
        quorvel::test::writeBytes(path, QByteArray(100000, 'x'));
        OutlookMsgFile::write(payslipMessage(), path);
        // The written file must have mode 0600: read and write for its owner only.
        QCOMPARE(quorvel::test::fileMode(path), 0600);
        QCOMPARE(quorvel::test::readBytes(path), OutlookMsgFile::toBytes(payslipMessage()));
        // Only the target may remain: no temporary or backup file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("payslip.msg")});
    }

    void writeFailureNamesTheFileAndLeavesNothing()
    {
        QTemporaryDir dir;
        // The parent folder is never created, so writing must fail.
        const QString path = dir.filePath(QStringLiteral("missing-folder/payslip.msg"));
        try {
            OutlookMsgFile::write(payslipMessage(), path);
            QFAIL("no error for a folder that does not exist");
        } catch (const MapiError& error) {
            // The error text must name the path exactly as the caller gave it.
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
        // After the failure the folder must still be empty: neither the missing folder nor a
        // partial file may have been created.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void readFileThatIsNotThere()
    {
        try {
            OutlookMsgFile::read(QStringLiteral("/nonexistent/payslip.msg"));
            QFAIL("no error");
        } catch (const MapiError& error) {
            // A missing file is reported as MAPI_E_NOT_FOUND, not as corrupt data.
            QCOMPARE(error.code(), MAPI_E_NOT_FOUND);
            QVERIFY(error.text().contains(QStringLiteral("/nonexistent/payslip.msg")));
        }
    }

    void damagedFilesAreRefusedWithTheirFault_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");

        const QByteArray good = OutlookMsgFile::toBytes(payslipMessage());
        // A property entry holds the tag, then the 32-bit value 6, then the size. Together with
        // the size, this pattern finds the one subject entry.
        const QByteArray subjectEntry = le32(PR_SUBJECT_W) + le32(6);
        // The size in the entry counts a two-byte terminator that the stream itself lacks: 2n + 2
        // for n characters.
        const quint32 subjectSize = static_cast<quint32>(kSubject.size() * 2 + 2);
        // The top-level property header: 8 zero bytes and then four 32-bit counters, all 2 for
        // this message.
        const QByteArray topHeader = QByteArray(8, '\0') + le32(2) + le32(2) + le32(2) + le32(2);

        QTest::newRow("empty") << QByteArray() << QStringLiteral("not a compound file");
        QTest::newRow("text") << QByteArray("Subject: hello\r\n\r\nbody\r\n")
                              << QStringLiteral("not a compound file");
        // Half a file is expected to fail already at the compound-file level.
        QTest::newRow("truncated") << good.left(good.size() / 2) << QStringLiteral("not a compound file");
        // Raising the recorded size by 4000 makes it disagree with the stream. The reader must
        // quote the claimed size.
        QTest::newRow("entry size lies")
            << patched(good, subjectEntry + le32(subjectSize), subjectEntry + le32(subjectSize + 4000))
            << QStringLiteral("the property 0x0037001F claims %1 bytes").arg(subjectSize + 4000);
        // Renaming the subject's stream leaves its property entry without a value stream. The new
        // name has the same length, so the directory stays well formed.
        QTest::newRow("value stream missing")
            << patched(good, utf16Name(QStringLiteral("__substg1.0_0037001F")),
                       utf16Name(QStringLiteral("__substg1.0_0037001E")))
            << QStringLiteral("has no stream __substg1.0_0037001F");
        // Raising the second and fourth counters to 3 makes the header count three attachments
        // while only two storages exist.
        QTest::newRow("attachment missing")
            << patched(good, topHeader, QByteArray(8, '\0') + le32(2) + le32(3) + le32(2) + le32(3))
            << QStringLiteral("counts 3 attachments, it holds 2");
        // QByteArray::replace changes every occurrence, so all five property streams are renamed.
        // patched would refuse more than one hit.
        QTest::newRow("property streams missing")
            << QByteArray(good).replace(utf16Name(QStringLiteral("__properties_version1.0")),
                                        utf16Name(QStringLiteral("__properties_version1.1")))
            << QStringLiteral("the message has no property stream");
    }

    void damagedFilesAreRefusedWithTheirFault()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.msg"));
        // Each row is written to disk so that read takes the same file path as real use. The error
        // must carry the corrupt-data code, the path and the row's fault text.
        quorvel::test::writeBytes(path, bytes);
        try {
            OutlookMsgFile::read(path);
            QFAIL("a damaged file was read without complaint");
        } catch (const MapiError& error) {
            QCOMPARE(error.code(), MAPI_E_CORRUPT_DATA);
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
            QVERIFY2(error.text().contains(fault), qPrintable(error.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestOutlookMsgFile)
#include "tst_OutlookMsgFile.moc"
