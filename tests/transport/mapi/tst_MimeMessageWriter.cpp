/*
 * Checks how MimeMessageWriter turns a MapiMessage into 7-bit MIME text and an SMTP envelope.
 * Messages are built from property sets with the helpers below and composed or written at the
 * fixed instant kNow. The output is then checked in one of two ways: its header section is parsed
 * with headerFields, or it is read back through MimeMessageReader. The round trip ties writer and
 * reader together: subject, body, sender name, recipients and attachments must return unchanged,
 * except Bcc recipients, which reach only the envelope. Other cases pin how attachment types are
 * chosen, how line breaks in header text turn into spaces, which addresses throw a MapiError, and
 * how an 8-bit body is read.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/mime/MimeMessageWriter.h"

#include <QRegularExpression>
#include <QTest>

using namespace quorvel::transport::mapi;

namespace {

// Given in UTC so the Date header text is fixed; the round trip also expects this instant back as
// the submit time when the message sets none.
const QDateTime kNow(QDate(2026, 3, 31), QTime(16, 45, 10), Qt::UTC);

// The display name is set only when non-empty, so an empty name leaves the property absent rather
// than holding an empty string.
MapiRecipient recipient(qint32 type, const QString& address, const QString& name = {})
{
    MapiRecipient r;
    r.properties.set(PropertyValue::integer(PR_RECIPIENT_TYPE, type));
    r.properties.set(PropertyValue::string(PR_EMAIL_ADDRESS_W, address));
    if (!name.isEmpty())
        r.properties.set(PropertyValue::string(PR_DISPLAY_NAME_W, name));
    return r;
}

// The type tag is set only when given; without one the writer must choose a type itself, which
// choosesTheAttachmentType checks row by row.
MapiAttachment attachment(const QString& fileName, const QByteArray& bytes, const QString& mimeTag = {})
{
    MapiAttachment a;
    a.properties.set(PropertyValue::string(PR_ATTACH_LONG_FILENAME_W, fileName));
    a.properties.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, bytes));
    if (!mimeTag.isEmpty())
        a.properties.set(PropertyValue::string(PR_ATTACH_MIME_TAG_W, mimeTag));
    return a;
}

// Covers the hard cases in one message: non-ASCII sender name, subject and body, a display name
// with a comma that needs quoting, one recipient of each type, a binary attachment and a short
// text file.
MapiMessage payslipMessage()
{
    MapiMessage m;
    m.properties.set(
        PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, QStringLiteral("payroll@quorvel.example")));
    m.properties.set(PropertyValue::string(PR_SENDER_NAME_W, QString::fromUtf8("Lohnb\xc3\xbcro")));
    m.properties.set(
        PropertyValue::string(PR_SUBJECT_W, QString::fromUtf8("Abrechnung M\xc3\xa4rz \xe2\x82\xac")));
    m.properties.set(PropertyValue::string(PR_BODY_W, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                                        "e,\r\nanbei.\r\n")));
    m.recipients << recipient(MAPI_TO, QStringLiteral("ahmad.ismail@staff.example"),
                              QStringLiteral("Ismail, Ahmad"))
                 << recipient(MAPI_CC, QStringLiteral("lead@staff.example"))
                 << recipient(MAPI_BCC, QStringLiteral("audit@quorvel.example"), QStringLiteral("Audit"));
    QByteArray binary;
    // Since 7 and 256 share no factor, the first 256 values of i*7 already hit every byte value,
    // zero and those above 0x7F included, so this attachment cannot pass as plain text.
    for (int i = 0; i < 3000; ++i)
        binary.append(char(i * 7));
    m.attachments << attachment(QString::fromUtf8("Abrechnung M\xc3\xa4rz 2026 (final).pdf"), binary)
                  << attachment(QStringLiteral("notes.txt"), QByteArray("line\r\n"));
    return m;
}

// The header section's fields, unfolded, by lower-case name.
QMultiMap<QString, QString> headerFields(const QByteArray& content)
{
    // The header ends at the first empty line; if there is none, indexOf gives -1 and left(-1)
    // returns the whole content.
    const QByteArray head = content.left(content.indexOf("\r\n\r\n"));
    QMultiMap<QString, QString> fields;
    QString unfolded = QString::fromLatin1(head);
    // A CR LF followed by blanks is a folded continuation, so it and the blanks collapse to one
    // space before the text is split into fields.
    unfolded.replace(QRegularExpression(QStringLiteral("\r\n[ \t]+")), QStringLiteral(" "));
    for (const QString& line : unfolded.split(QStringLiteral("\r\n"))) {
        const qsizetype colon = line.indexOf(u':');
        // A line without a colon gets colon -1, so the whole line becomes both the lower-cased
        // name and the value.
        fields.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// Gives the thrown MapiError as its code in lower-case hex, a space and its text, or an empty
// string when compose succeeds.
QString error(const MapiMessage& message)
{
    try {
        MimeMessageWriter::compose(message, kNow);
    } catch (const MapiError& e) {
        return QString::number(quint32(e.code()), 16) + u' ' + e.text();
    }
    return {};
}

} // namespace

class TestMimeMessageWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheHeaderAndEnvelope()
    {
        const ComposedMessage composed = MimeMessageWriter::compose(payslipMessage(), kNow);
        const QByteArray& content = composed.content;
        QCOMPARE(content.count('\n'), content.count("\r\n")); // CR LF only
        for (char c : content)
            QVERIFY(uchar(c) < 0x80); // 8-bit text is encoded

        // Field names are lower-cased by headerFields, so the lookups below ignore how the writer
        // capitalises them.
        const auto fields = headerFields(content);
        QVERIFY(fields.value("from").endsWith(QStringLiteral("<payroll@quorvel.example>")));
        QVERIFY(
            fields.value("to").contains(QStringLiteral("\"Ismail, Ahmad\" <ahmad.ismail@staff.example>")));
        QCOMPARE(fields.value("cc"), QStringLiteral("lead@staff.example"));
        // Bcc recipients must leave no trace anywhere in the text, not merely no Bcc field, yet
        // they still appear in the envelope checked at the end.
        QVERIFY(!fields.contains("bcc"));
        QVERIFY(!content.contains("audit@"));
        // The marker of an encoded word: the non-ASCII subject cannot appear raw, since every byte
        // of the content is below 0x80.
        QVERIFY(fields.value("subject").contains(QStringLiteral("=?")));
        // The message sets no submit time, so the Date header comes from the time passed to
        // compose.
        QCOMPARE(fields.value("date"), QStringLiteral("Tue, 31 Mar 2026 16:45:10 +0000"));
        QVERIFY(fields.value("message-id")
                    .contains(QRegularExpression(QStringLiteral("^<.+@quorvel\\.example>$"))));
        QCOMPARE(fields.value("mime-version"), QStringLiteral("1.0"));
        QVERIFY(fields.value("content-type").startsWith(QStringLiteral("multipart/mixed")));

        // With a client submit time set, the Date header follows it, three days before kNow, and
        // ignores the time passed to write.
        MapiMessage submitted = payslipMessage();
        submitted.properties.set(PropertyValue::time(PR_CLIENT_SUBMIT_TIME, kNow.addDays(-3)));
        QCOMPARE(headerFields(MimeMessageWriter::write(submitted, kNow)).value("date"),
                 QStringLiteral("Sat, 28 Mar 2026 16:45:10 +0000"));

        // The envelope holds the sender address and every recipient address in list order, Bcc
        // included, even though Bcc appears in no header.
        QCOMPARE(composed.sender, QStringLiteral("payroll@quorvel.example"));
        QCOMPARE(composed.envelopeRecipients,
                 (QStringList{"ahmad.ismail@staff.example", "lead@staff.example", "audit@quorvel.example"}));
    }

    void roundTrips()
    {
        const MapiMessage original = payslipMessage();
        const MapiMessage back = MimeMessageReader::read(MimeMessageWriter::write(original, kNow), {});
        QCOMPARE(back.properties.string(PR_SUBJECT_W), original.properties.string(PR_SUBJECT_W));
        QCOMPARE(back.properties.string(PR_BODY_W), original.properties.string(PR_BODY_W));
        QCOMPARE(back.properties.string(PR_SENDER_NAME_W), original.properties.string(PR_SENDER_NAME_W));
        // No submit time was set on the original, so the reader takes it from the Date header,
        // which the writer filled from kNow.
        QCOMPARE(back.properties.time(PR_CLIENT_SUBMIT_TIME), kNow);
        // Bcc is in no header, so it does not come back.
        QCOMPARE(back.recipients.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back.recipients[i].properties.integer(PR_RECIPIENT_TYPE),
                     original.recipients[i].properties.integer(PR_RECIPIENT_TYPE));
            QCOMPARE(back.recipients[i].properties.string(PR_EMAIL_ADDRESS_W),
                     original.recipients[i].properties.string(PR_EMAIL_ADDRESS_W));
        }
        // The display name comes back without the quotes the writer needed for its comma.
        QCOMPARE(back.recipients[0].properties.string(PR_DISPLAY_NAME_W), QStringLiteral("Ismail, Ahmad"));
        QCOMPARE(back.attachments.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const PropertySet& was = original.attachments[i].properties;
            const PropertySet& is = back.attachments[i].properties;
            QCOMPARE(is.string(PR_ATTACH_LONG_FILENAME_W), was.string(PR_ATTACH_LONG_FILENAME_W));
            QCOMPARE(is.binary(PR_ATTACH_DATA_BIN), was.binary(PR_ATTACH_DATA_BIN));
        }
        // Neither attachment had a type tag, so these are the types the writer chose from the
        // extensions and the reader kept.
        QCOMPARE(back.attachments[0].properties.string(PR_ATTACH_MIME_TAG_W),
                 QStringLiteral("application/pdf"));
        QCOMPARE(back.attachments[1].properties.string(PR_ATTACH_MIME_TAG_W), QStringLiteral("text/plain"));
    }

    // Rows show that a given tag wins over the extension, the extension is matched regardless of
    // case, and an unknown extension or a tag holding a line break falls back to
    // application/octet-stream.
    void choosesTheAttachmentType_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeTag");
        QTest::addColumn<QString>("written");
        QTest::newRow("tag given") << "scan.pdf"
                                   << "image/png"
                                   << "image/png";
        QTest::newRow("pdf") << "Payslip.PDF"
                             << ""
                             << "application/pdf";
        QTest::newRow("text") << "a.txt"
                              << ""
                              << "text/plain";
        QTest::newRow("other") << "data.xlsx"
                               << ""
                               << "application/octet-stream";
        QTest::newRow("tag that could inject") << "a.bin"
                                               << "text/plain\r\nX-Evil: 1"
                                               << "application/octet-stream";
    }
    void choosesTheAttachmentType()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mimeTag);
        QFETCH(QString, written);
        MapiMessage m;
        m.attachments << attachment(fileName, "x", mimeTag);
        const QByteArray content = MimeMessageWriter::write(m, kNow);
        // Whatever type is chosen, the second line of the raw tag must never reach the output.
        QVERIFY(!content.contains("X-Evil"));
        const MapiMessage back = MimeMessageReader::read(content, {});
        QCOMPARE(back.attachments.value(0).properties.string(PR_ATTACH_MIME_TAG_W), written);
    }

    // Line breaks in the sender name, subject, recipient name and file name must not start header
    // fields of their own.
    void foldsLineBreaksAwayFromHeaders()
    {
        MapiMessage m;
        m.properties.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, QStringLiteral("a@b.example")));
        m.properties.set(
            PropertyValue::string(PR_SENDER_NAME_W, QStringLiteral("Eve\r\nBcc: victim@x.example")));
        m.properties.set(
            PropertyValue::string(PR_SUBJECT_W, QStringLiteral("Hi\r\nX-Injected: yes\n\nbody")));
        m.recipients << recipient(MAPI_TO, QStringLiteral("c@d.example"), QStringLiteral("C\nX-Name: 1"));
        m.attachments << attachment(QStringLiteral("a\r\nX-File: 1.txt"), "x");
        const QByteArray content = MimeMessageWriter::write(m, kNow);
        const auto fields = headerFields(content);
        for (const char* name : {"bcc", "x-injected", "x-name", "x-file"})
            QVERIFY2(!fields.contains(QLatin1String(name)), name);
        // The file name is written in the part header, which headerFields does not see, so the
        // whole content is searched too.
        QVERIFY(!content.contains("\r\nX-File"));
        const MapiMessage back = MimeMessageReader::read(content, {});
        // Runs of line breaks in any form become one space: the LF LF in the subject leaves a
        // single space before the final word.
        QCOMPARE(back.properties.string(PR_SUBJECT_W), QStringLiteral("Hi X-Injected: yes body"));
        QCOMPARE(back.properties.string(PR_SENDER_NAME_W), QStringLiteral("Eve Bcc: victim@x.example"));
        // The file name was set as PR_ATTACH_LONG_FILENAME_W but is compared here through
        // PR_ATTACH_FILENAME_W as the reader returns it.
        QCOMPARE(back.attachments.value(0).properties.string(PR_ATTACH_FILENAME_W),
                 QStringLiteral("a X-File: 1.txt"));
    }

    // Each row breaks one rule: no domain, a line break, the name-and-angle-bracket form, an empty
    // string, or a blank inside.
    void refusesBadAddresses_data()
    {
        QTest::addColumn<bool>("asSender");
        QTest::addColumn<QString>("address");
        QTest::newRow("sender without domain") << true << "payroll";
        QTest::newRow("sender with line break") << true << "a@b.example\r\nBcc: x@y.example";
        QTest::newRow("recipient with display name") << false << "Ahmad <a@b.example>";
        QTest::newRow("recipient empty") << false << "";
        QTest::newRow("recipient with blank") << false << "a b@c.example";
    }
    void refusesBadAddresses()
    {
        QFETCH(bool, asSender);
        QFETCH(QString, address);
        MapiMessage m;
        m.properties.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W,
                                               asSender ? address : QStringLiteral("ok@quorvel.example")));
        // Only one side carries the bad address and the other is valid, so the error can only come
        // from the address under test.
        m.recipients << recipient(MAPI_TO, asSender ? QStringLiteral("ok@staff.example") : address);
        const QString text = error(m);
        QVERIFY2(text.startsWith(QStringLiteral("80070057 ")), qPrintable(text));
        // The error must name the offending address, trimmed, in single quotes.
        QVERIFY2(text.contains(u'\'' + address.trimmed() + u'\''), qPrintable(text));
    }

    // The 8-bit body in PR_BODY is read as Latin-1 and must come back as the same characters in
    // the Unicode body.
    void takesAnEightBitBodyAsLatin1()
    {
        MapiMessage m;
        m.properties.set(PropertyValue::binary(PR_BODY, QByteArray("Gr\xfc\xdf"
                                                                   "e\r\n")));
        QCOMPARE(MimeMessageReader::read(MimeMessageWriter::write(m, kNow), {}).properties.string(PR_BODY_W),
                 QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                   "e\r\n"));
        // The Unicode body wins when both are there; a line end in any form comes back as CR LF, and the
        // text ends with one.
        m.properties.set(PropertyValue::string(PR_BODY_W, QStringLiteral("one\ntwo\rthree")));
        // Here LF and a lone CR both become CR LF, and a final CR LF is added after the last line.
        QCOMPARE(MimeMessageReader::read(MimeMessageWriter::write(m, kNow), {}).properties.string(PR_BODY_W),
                 QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestMimeMessageWriter)
#include "tst_MimeMessageWriter.moc"
