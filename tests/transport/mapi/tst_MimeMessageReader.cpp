/*
 * Checks that MimeMessageReader turns raw Internet message bytes into a MapiMessage of properties,
 * recipients and attachments. It reads either from a whole QByteArray or from a MessageBuffer,
 * whose bytes the read takes over. Fixtures are written as LF text, turned into CRLF by crlf, then
 * read and compared property by property, often against a second read of the same bytes so that
 * header-only, buffered and whole reads must agree. StoreFacts passed beside the bytes give the
 * read flag, an arrival time and a store size; a zero size makes the reader count the bytes
 * instead. Later slots check progress reports with cancellation, piecewise output of a forwarded
 * message through MessageView, and linear-time decoding of a large part.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/session/MessageView.h"
#include "transport/mapi/store/MessageBuffer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace quorvel::transport::mapi;

namespace {

// Turns every LF into CRLF, the line ending Internet messages use, so fixtures can be written
// readably. It takes its argument by value, so replace works on a copy and string literals can be
// passed straight in.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// Arrival time handed to the reader as a store fact; where it is passed it must come back
// unchanged as the delivery time.
const QDateTime kArrival(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC);

// A payslip mail as a typical client sends it: encoded subject and names, a Latin-1 quoted-printable
// text part, an HTML alternative, a PDF under an RFC 2231 file name, and an inline logo without a name.
const QByteArray kPayslipMail =
    crlf("From: =?utf-8?q?Bj=C3=B6rn_Lohn?= <payroll@quorvel.example>\n"
         "To: \"Ismail, Ahmad\" <ahmad.ismail@staff.example>, bare@staff.example\n"
         "Cc: Team Lead <lead@staff.example>\n"
         "Bcc: audit@quorvel.example\n"
         "Subject: =?utf-8?b?R2VoYWx0c2FicmVjaG51bmcgTcOkcnogMjAyNg==?=\n"
         "Date: Mon, 02 Mar 2026 10:14:00 +0100\n"
         "Message-ID: <payslip-4711@quorvel.example>\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\n"
         "\n"
         "--outer\n"
         "Content-Type: multipart/alternative; boundary=\"inner\"\n"
         "\n"
         "--inner\n"
         "Content-Type: text/plain; charset=iso-8859-1\n"
         "Content-Transfer-Encoding: quoted-printable\n"
         "\n"
         "Gr=FC=DFe,\n"
         "anbei Ihre Abrechnung.\n"
         "--inner\n"
         "Content-Type: text/html; charset=utf-8\n"
         "\n"
         "<p>Gr\xc3\xbc\xc3\x9f"
         "e</p>\n"
         "--inner--\n"
         "--outer\n"
         "Content-Type: application/pdf\n"
         "Content-Disposition: attachment; filename*=utf-8''Abrechnung%20M%C3%A4rz.pdf\n"
         "Content-Transfer-Encoding: base64\n"
         "\n"
         "JVBERi0xLjQKJcOkw7zDtsOfCg==\n"
         "--outer\n"
         "Content-Type: image/png\n"
         "Content-Disposition: inline\n"
         "Content-ID: <logo>\n"
         "Content-Transfer-Encoding: base64\n"
         "\n"
         "iVBORw0KGgo=\n"
         "--outer--\n");

// Flattens each recipient to type|display name|address|address type, so a whole recipient list
// compares as one QStringList. The payslip expectations show type 1 for To, 2 for Cc and 3 for
// Bcc.
QStringList recipientsOf(const MapiMessage& message)
{
    QStringList list;
    // The order follows message.recipients, so comparing these lists also checks that recipients
    // keep their header order.
    for (const MapiRecipient& r : message.recipients)
        list << QStringLiteral("%1|%2|%3|%4")
                    .arg(r.properties.integer(PR_RECIPIENT_TYPE))
                    .arg(r.properties.string(PR_DISPLAY_NAME_W), r.properties.string(PR_EMAIL_ADDRESS_W),
                         r.properties.string(PR_ADDRTYPE_W));
    return list;
}

} // namespace

// Each private slot runs as one test case; a slot with a _data twin runs once for every row that
// the twin adds.
class TestMimeMessageReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAWholeMessage()
    {
        // Facts: marked read, arrival at kArrival, store size 9999. The store size must win over
        // the real byte count.
        const MapiMessage m = MimeMessageReader::read(kPayslipMail, {true, kArrival, 9999});
        const PropertySet& p = m.properties;
        // The subject is a base64 encoded-word in UTF-8, so a match means the encoded-word was
        // decoded.
        QCOMPARE(p.string(PR_SUBJECT_W), QString::fromUtf8("Gehaltsabrechnung M\xc3\xa4rz 2026"));
        QCOMPARE(p.string(PR_MESSAGE_CLASS_W), QStringLiteral("IPM.Note"));
        QCOMPARE(p.string(PR_SENDER_EMAIL_ADDRESS_W), QStringLiteral("payroll@quorvel.example"));
        QCOMPARE(p.string(PR_SENDER_NAME_W), QString::fromUtf8("Bj\xc3\xb6rn Lohn"));
        QCOMPARE(p.string(PR_SENDER_ADDRTYPE_W), QStringLiteral("SMTP"));
        // Display names are joined with "; ". The comma inside the quoted name must not split it,
        // and a bare address stands in as its own name.
        QCOMPARE(p.string(PR_DISPLAY_TO_W), QStringLiteral("Ismail, Ahmad; bare@staff.example"));
        QCOMPARE(p.string(PR_INTERNET_MESSAGE_ID_W), QStringLiteral("<payslip-4711@quorvel.example>"));
        // The Date header says 10:14 at +0100, which is 9:14 UTC.
        QCOMPARE(p.time(PR_CLIENT_SUBMIT_TIME), QDateTime(QDate(2026, 3, 2), QTime(9, 14), Qt::UTC));
        QCOMPARE(p.time(PR_MESSAGE_DELIVERY_TIME), kArrival);
        QCOMPARE(p.integer(PR_MESSAGE_SIZE), 9999);
        // READ comes from the first store fact and HASATTACH from the PDF part; no other flag may
        // be set.
        QCOMPARE(p.integer(PR_MESSAGE_FLAGS), qint32(MSGFLAG_READ | MSGFLAG_HASATTACH));
        QCOMPARE(p.boolean(PR_HASATTACH), true);

        // The text/plain part is quoted-printable in ISO-8859-1. The body must be the UTF-8 text
        // shown, with CRLF kept between its lines and none at the end.
        QCOMPARE(p.string(PR_BODY_W), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                        "e,\r\nanbei Ihre Abrechnung."));
        // HTML is kept as raw bytes in PR_HTML rather than as a string.
        QCOMPARE(p.binary(PR_HTML), QByteArray("<p>Gr\xc3\xbc\xc3\x9f"
                                               "e</p>"));
        // There is no text/rtf part, so no compressed RTF may be built from the other bodies.
        QVERIFY(!p.has(PR_RTF_COMPRESSED));

        // To comes before Cc, and Cc before Bcc, every address with type SMTP.
        QCOMPARE(recipientsOf(m), (QStringList{"1|Ismail, Ahmad|ahmad.ismail@staff.example|SMTP",
                                               "1|bare@staff.example|bare@staff.example|SMTP",
                                               "2|Team Lead|lead@staff.example|SMTP",
                                               "3|audit@quorvel.example|audit@quorvel.example|SMTP"}));

        // The inline logo has neither a name nor an attachment disposition: part of the body, not a file.
        QCOMPARE(m.attachments.size(), 1);
        // The PDF's name comes from the RFC 2231 filename* parameter, percent-decoded as UTF-8. It
        // must fill all three name properties.
        const PropertySet& a = m.attachments.first().properties;
        const QString name = QString::fromUtf8("Abrechnung M\xc3\xa4rz.pdf");
        // Attachment numbers start at 0.
        QCOMPARE(a.integer(PR_ATTACH_NUM), 0);
        QCOMPARE(a.integer(PR_ATTACH_METHOD), ATTACH_BY_VALUE);
        QCOMPARE(a.string(PR_ATTACH_FILENAME_W), name);
        QCOMPARE(a.string(PR_ATTACH_LONG_FILENAME_W), name);
        QCOMPARE(a.string(PR_DISPLAY_NAME_W), name);
        QCOMPARE(a.string(PR_ATTACH_MIME_TAG_W), QStringLiteral("application/pdf"));
        QCOMPARE(a.binary(PR_ATTACH_DATA_BIN), QByteArray("%PDF-1.4\n%\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x9f\n"));
        // The size is the decoded length, 19 bytes, not the length of the base64 text.
        QCOMPARE(a.integer(PR_ATTACH_SIZE), 19);
    }

    void readsTheHeaderForAListing()
    {
        // end points just past the blank line that closes the header block, so only the header
        // reaches readHeader.
        const qsizetype end = kPayslipMail.indexOf("\r\n\r\n") + 4;
        const MapiMessage m =
            MimeMessageReader::readHeader(kPayslipMail.left(end), {false, kArrival, 123456});
        const MapiMessage full = MimeMessageReader::read(kPayslipMail, {false, kArrival, 123456});
        // Each listing property from the header alone must equal the one from a full read; a
        // failure names the tag in hex.
        for (PropertyTag tag : {PR_SUBJECT_W, PR_SENDER_NAME_W, PR_DISPLAY_TO_W, PR_CLIENT_SUBMIT_TIME,
                                PR_MESSAGE_SIZE, PR_MESSAGE_FLAGS, PR_HASATTACH, PR_INTERNET_MESSAGE_ID_W})
            QVERIFY2(m.properties.get(tag) == full.properties.get(tag), QByteArray::number(tag, 16));
        QCOMPARE(m.properties.integer(PR_MESSAGE_FLAGS), qint32(MSGFLAG_HASATTACH));
        QCOMPARE(m.recipients, full.recipients);
        // A header alone gives no body.
        QVERIFY(!m.properties.has(PR_BODY_W));
    }

    // Rows pair a top-level Content-Type with whether the header alone should flag attachments.
    void judgesAttachmentsFromTheTopContentType_data()
    {
        QTest::addColumn<QByteArray>("headerLines");
        QTest::addColumn<bool>("hasAttachments");
        QTest::newRow("no content type") << QByteArray() << false;
        QTest::newRow("plain text") << QByteArray("Content-Type: text/plain; charset=utf-8\n") << false;
        // The media type is matched without regard to case.
        QTest::newRow("mixed") << QByteArray("Content-Type: Multipart/Mixed; boundary=x\n") << true;
        // multipart/alternative holds versions of one body, so it flags no attachment.
        QTest::newRow("alternative") << QByteArray("Content-Type: multipart/alternative; boundary=x\n")
                                     << false;
        // A single non-text top part is itself an attachment.
        QTest::newRow("one document") << QByteArray("Content-Type: application/pdf\n") << true;
        // An attachment disposition outweighs a text type.
        QTest::newRow("text as attachment")
            << QByteArray("Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n")
            << true;
    }
    void judgesAttachmentsFromTheTopContentType()
    {
        QFETCH(QByteArray, headerLines);
        QFETCH(bool, hasAttachments);
        // The final LF becomes the empty line that ends the header block.
        const QByteArray header = crlf("From: a@b.example\nSubject: s\n" + headerLines + "\n");
        // Default facts are not read, so the flags hold either HASATTACH or nothing.
        const MapiMessage m = MimeMessageReader::readHeader(header, {});
        QCOMPARE(m.properties.boolean(PR_HASATTACH), hasAttachments);
        QCOMPARE(bool(m.properties.integer(PR_MESSAGE_FLAGS) & MSGFLAG_HASATTACH), hasAttachments);
    }

    // Rows pair a Date line with the expected UTC submit time; an invalid QDateTime means no
    // submit time may be set.
    void factsAndDates_data()
    {
        QTest::addColumn<QByteArray>("dateLine");
        QTest::addColumn<QDateTime>("submitted");
        QTest::newRow("no date") << QByteArray() << QDateTime();
        QTest::newRow("unparsable date") << QByteArray("Date: sometime last week\n") << QDateTime();
        // 23:30 at -0500 is 04:30 UTC on the following day.
        QTest::newRow("zone west") << QByteArray("Date: 1 Mar 2026 23:30:00 -0500\n")
                                   << QDateTime(QDate(2026, 3, 2), QTime(4, 30), Qt::UTC);
    }
    void factsAndDates()
    {
        QFETCH(QByteArray, dateLine);
        QFETCH(QDateTime, submitted);
        const QByteArray bytes = crlf("From: a@b.example\n" + dateLine + "Subject: s\n\nbody\n");
        // No arrival time and a zero store size: no delivery time is set, and the size falls back
        // to the byte count.
        const MapiMessage m = MimeMessageReader::read(bytes, {false, QDateTime(), 0});
        QCOMPARE(m.properties.has(PR_CLIENT_SUBMIT_TIME), submitted.isValid());
        if (submitted.isValid())
            QCOMPARE(m.properties.time(PR_CLIENT_SUBMIT_TIME), submitted);
        QVERIFY(!m.properties.has(PR_MESSAGE_DELIVERY_TIME));
        QCOMPARE(m.properties.integer(PR_MESSAGE_SIZE), qint32(bytes.size())); // no size from the store
        QCOMPARE(m.properties.integer(PR_MESSAGE_FLAGS), 0);
        // A single-part text message keeps its trailing CRLF in the body.
        QCOMPARE(m.properties.string(PR_BODY_W), QStringLiteral("body\r\n"));
    }

    // Rows of damaged input, each with the body and attachment count the reader must still
    // recover.
    void readsWhatDamagedMessagesHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("attachments");
        QTest::newRow("header only") << crlf("Subject: s\n") << QString() << 0;
        // Without a boundary the multipart cannot be split, so neither a body nor an attachment is
        // found.
        QTest::newRow("multipart without boundary")
            << crlf("Subject: s\nContent-Type: multipart/mixed\n\ntext\n") << QString() << 0;
        // The closing delimiter is missing and the last part's base64 is cut short; that part must
        // still count as an attachment.
        QTest::newRow("unterminated multipart")
            << crlf("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: "
                    "text/plain\n\n"
                    "cut off\n--b\nContent-Type: application/zip\nContent-Disposition: attachment; "
                    "filename=a.zip\nContent-Transfer-Encoding: base64\n\nUEsD")
            << QStringLiteral("cut off") << 1;
        // An unknown charset must not stop the read; the text still comes through.
        QTest::newRow("unknown charset")
            << crlf("Subject: s\nContent-Type: text/plain; charset=x-nonesuch\n\nhi\n")
            << QStringLiteral("hi\r\n") << 0;
        // Characters outside the base64 alphabet surround the data. The body must still come out
        // as the text shown.
        QTest::newRow("broken base64")
            << crlf("Subject: s\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n!!aGk=*\n")
            << QStringLiteral("hi") << 0;
    }
    void readsWhatDamagedMessagesHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, body);
        QFETCH(int, attachments);
        // Default facts for every damaged case; only the bytes differ.
        const MapiMessage m = MimeMessageReader::read(bytes, {});
        QCOMPARE(m.properties.string(PR_SUBJECT_W), QStringLiteral("s"));
        // Both sides are trimmed, because damaged parts may keep or lose their line breaks.
        QCOMPARE(m.properties.string(PR_BODY_W).trimmed(), body.trimmed());
        QCOMPARE(m.attachments.size(), attachments);
        QCOMPARE(m.properties.boolean(PR_HASATTACH), attachments > 0);
    }

    void refusesBytesThatAreNoMessage()
    {
        try {
            // Empty bytes hold no header, so the read must throw instead of returning an empty
            // message.
            MimeMessageReader::read(QByteArray(), {});
            QFAIL("no error");
        } catch (const MapiError& error) {
            QCOMPARE(error.code(), MAPI_E_CORRUPT_DATA);
            QVERIFY2(error.text().contains(QStringLiteral("not an Internet message")),
                     qPrintable(error.text()));
        }
    }

    void takesTheRtfBodyAndForwardedMessages()
    {
        const QByteArray rtf("{\\rtf1\\ansi Hallo}");
        // A text/rtf part and a message/rfc822 part sit under one multipart/mixed.
        const QByteArray bytes = crlf(
            "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/rtf\n\n" + rtf +
            "\n--b\nContent-Type: message/rfc822\n\nSubject: Earlier note\nFrom: x@y.example\n\nold text\n"
            "--b--\n");
        const MapiMessage m = MimeMessageReader::read(bytes, {});
        // RTF is stored compressed. Decompressing must give the part back, trimmed of its trailing
        // line break.
        QCOMPARE(CompressedRtf::decompress(m.properties.binary(PR_RTF_COMPRESSED)).trimmed(), rtf);
        // The RTF part is the body, so only the forwarded message counts as an attachment.
        QCOMPARE(m.attachments.size(), 1);
        const PropertySet& a = m.attachments.first().properties;
        // A forwarded message without a name is named after its own subject plus .eml.
        QCOMPARE(a.string(PR_ATTACH_LONG_FILENAME_W), QStringLiteral("Earlier note.eml"));
        QCOMPARE(a.string(PR_ATTACH_MIME_TAG_W), QStringLiteral("message/rfc822"));
        // The attachment data is the enclosed message's bytes, which can be read again as a
        // message of its own.
        const MapiMessage inner = MimeMessageReader::read(a.binary(PR_ATTACH_DATA_BIN), {});
        QCOMPARE(inner.properties.string(PR_BODY_W).trimmed(), QStringLiteral("old text"));
    }

    // An HTML body shows the parts of its multipart/related by Content-ID (cid:). The viewer gets those
    // bytes whether the message was read whole or from a store's buffer; the attachment list (and with it
    // what is saved or sent on) stays as it was: a part without a name is part of the body, not a file.
    void keepsInlinePartsForTheViewer_data()
    {
        QTest::addColumn<QByteArray>("partHeader");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("listed");
        // The Content-ID carries angle brackets as sent; rows below look it up both with and
        // without them.
        const QByteArray inlineLogo("Content-Type: image/png\nContent-Disposition: inline\n"
                                    "Content-ID: <logo@x>\n");
        // An unnamed inline image is shown through its cid but left out of the list.
        QTest::newRow("unnamed inline image") << inlineLogo << "logo@x" << true << QStringList{"a.pdf"};
        QTest::newRow("asked with brackets") << inlineLogo << "<logo@x>" << true << QStringList{"a.pdf"};
        QTest::newRow("another id") << inlineLogo << "logo@y" << false << QStringList{"a.pdf"};
        // With no disposition at all, the part still counts as inline.
        QTest::newRow("no disposition") << QByteArray("Content-Type: image/png\nContent-ID: <logo@x>\n")
                                        << "logo@x" << true << QStringList{"a.pdf"};
        // A named inline part is both shown and listed, ahead of the PDF because it comes first in
        // the message.
        QTest::newRow("named inline image is listed too")
            << QByteArray("Content-Type: image/png; name=image001.png\nContent-Disposition: inline; "
                          "filename=image001.png\nContent-ID: <logo@x>\n")
            << "logo@x" << true << QStringList{"image001.png", "a.pdf"};
        // An unnamed part with an attachment disposition is listed under the generated name
        // attachment1.
        QTest::newRow("unnamed attachment is listed")
            << QByteArray("Content-Type: image/png\nContent-Disposition: attachment\nContent-ID: <logo@x>\n")
            << "logo@x" << true << QStringList{"attachment1", "a.pdf"};
        // Without a Content-ID the part cannot be found by cid, and being unnamed it is not listed
        // either.
        QTest::newRow("without a Content-ID nothing is kept")
            << QByteArray("Content-Type: image/png\nContent-Disposition: inline\n") << "logo@x" << false
            << QStringList{"a.pdf"};
    }
    void keepsInlinePartsForTheViewer()
    {
        QFETCH(QByteArray, partHeader);
        QFETCH(QString, asked);
        QFETCH(bool, shown);
        QFETCH(QStringList, listed);
        // Binary bytes including CR, LF and a high byte, so the base64 round trip must keep them
        // exact.
        const QByteArray png("\x89PNG\r\n\x1a\nlogo bytes");
        // An HTML part and the image share a multipart/related, nested inside a multipart/mixed
        // that also holds a named PDF.
        const QByteArray bytes =
            crlf("Subject: s\nContent-Type: multipart/mixed; boundary=m\n\n--m\n"
                 "Content-Type: multipart/related; boundary=r\n\n--r\n"
                 "Content-Type: text/html\n\n<p><img src=\"cid:logo@x\"></p>\n--r\n" +
                 partHeader + "Content-Transfer-Encoding: base64\n\n" + png.toBase64() +
                 "\n--r--\n--m\nContent-Type: application/pdf\nContent-Disposition: attachment; "
                 "filename=a.pdf\n\n%PDF\n--m--\n");
        // The same bytes go into a MessageBuffer so that both read paths are checked against the
        // same rows.
        MessageBuffer buffer;
        buffer.expect(bytes.size());
        buffer.append(bytes.constData(), bytes.size());
        // The whole and buffered reads must give the same view.
        for (const MapiMessage& message :
             {MimeMessageReader::read(bytes, {}), MimeMessageReader::read(buffer, {})}) {
            const MessageView view(message);
            QStringList names;
            for (const MessageView::Attachment& attachment : view.attachments())
                names << attachment.name;
            QCOMPARE(names, listed);
            // The label is the count of listed attachments.
            QCOMPARE(view.attachmentsLabel(), QString::number(listed.size()));
            // An id that matches nothing gives nullopt, not an empty array.
            QCOMPARE(view.inlinePart(asked), shown ? std::optional<QByteArray>(png) : std::nullopt);
        }
    }

    // A message a store read into a buffer gives what the whole read gives, its attachments' bytes
    // decoded only when asked for.
    void readsABufferedMessageAsAWholeOne_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("payslip") << kPayslipMail;
        QTest::newRow("forwarded message") << crlf(
            "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhi\n"
            "--b\nContent-Type: message/rfc822\n\nSubject: Earlier note\nFrom: x@y.example\n\nold "
            "text\n--b--\n");
        // A quoted-printable part with a soft line break, an attachment with no transfer encoding,
        // and a base64 part whose last line is cut short.
        QTest::newRow("quoted-printable, plain and cut base64") << crlf(
            "Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/csv; "
            "name=a.csv\n"
            "Content-Transfer-Encoding: quoted-printable\n\nJ=C3=BCrgen;12=\n34\n--b\n"
            "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=b.txt\n\n"
            "as it stands\n--b\nContent-Type: application/pdf; name=c.pdf\nContent-Transfer-Encoding: "
            "base64\n\n"
            "JVBERi0xLjQK\nJVBE");
    }

    void readsABufferedMessageAsAWholeOne()
    {
        QFETCH(QByteArray, bytes);
        // Marked read, with an arrival time, and a zero store size so the size comes from the
        // bytes.
        const StoreFacts facts{true, QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC), 0};
        const MapiMessage whole = MimeMessageReader::read(bytes, facts);
        MessageBuffer buffer;
        buffer.expect(bytes.size());
        buffer.append(bytes.constData(), bytes.size());
        const MapiMessage buffered = MimeMessageReader::read(buffer, facts);
        // The read empties the buffer, taking its bytes over instead of copying them.
        QCOMPARE(buffer.size(), qint64(0)); // taken over, not copied

        // Message properties and recipients must match the whole read exactly.
        QCOMPARE(buffered.properties, whole.properties);
        QCOMPARE(buffered.recipients, whole.recipients);
        QCOMPARE(buffered.attachments.size(), whole.attachments.size());
        QVERIFY(!whole.attachments.isEmpty());
        for (qsizetype i = 0; i < whole.attachments.size(); ++i) {
            const MapiAttachment& now = buffered.attachments.at(i);
            const QByteArray data = whole.attachments.at(i).properties.binary(PR_ATTACH_DATA_BIN);
            // A buffered attachment carries a content source in place of the data property. data()
            // decodes on request, and withData() rebuilds the properties a whole read gives.
            QVERIFY(now.content);
            QVERIFY(!now.properties.has(PR_ATTACH_DATA_BIN));
            QCOMPARE(now.dataSize(), qint64(data.size()));
            QCOMPARE(now.data(), data);
            QCOMPARE(now.withData(), whole.attachments.at(i).properties);
        }
    }

    // Reading a buffered message tells how far the parse, then the sizing of the attachments, has come,
    // and a report that throws stops it: what it threw comes out of the read, whether at the first report
    // (before the header is read, when the bytes seen so far are no message yet), midway through the
    // parse or while the attachments are sized. Nothing is reported after the throw.
    void readingReportsProgressAndStopsWhenTold()
    {
        using Step = MimeMessageReader::Step;
        // 64 base64 parts of 16 KiB each, enough bytes for many progress reports.
        QByteArray bytes = crlf("Subject: parts\nContent-Type: multipart/mixed; boundary=b\n\n");
        for (int i = 0; i < 64; ++i)
            bytes += crlf("--b\nContent-Type: application/octet-stream; name=p" + QByteArray::number(i) +
                          ".bin\nContent-Transfer-Encoding: base64\n\n") +
                     QByteArray(16 * 1024, 'x').toBase64() + "\r\n";
        bytes += "--b--\r\n";
        // Each call fills a fresh buffer, because a read takes the buffer's bytes.
        const auto read = [&bytes](const MimeMessageReader::Progress& progress) {
            MessageBuffer buffer;
            buffer.append(bytes.constData(), bytes.size());
            return MimeMessageReader::read(buffer, {}, progress);
        };

        QList<std::pair<Step, qint64>> seen;
        // The first pass records every report, so the later runs know where to stop.
        const MapiMessage whole = read([&](Step step, qint64 done, qint64 total) {
            QCOMPARE(total, qint64(bytes.size()));
            QVERIFY(done >= 0 && done <= total);
            seen.append({step, done});
        });
        QCOMPARE(whole.attachments.size(), 64);
        QCOMPARE(whole.attachments.last().dataSize(), qint64(16 * 1024));
        // Pairs sort by step and then by bytes done, so sorted order means all Parse reports come
        // first and neither count goes back.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend())); // the parse first, each step onwards only
        const auto parse =
            std::count_if(seen.cbegin(), seen.cend(), [](auto s) { return s.first == Step::Parse; });
        // More than 100 parse reports, and at least one sizing report for each of the 64 parts.
        QVERIFY2(parse > 100 && seen.size() - parse >= 64, qPrintable(QString::number(parse)));
        QCOMPARE(seen.first().second, qint64(0));
        // The last parse report is past nine tenths of the bytes.
        QVERIFY(seen.at(parse - 1).second > bytes.size() * 9 / 10);

        // Stop at the very first report, midway through the parse, and midway through the sizing;
        // any Attachments pair sorts after every Parse pair.
        for (const std::pair<Step, qint64>& stopAt :
             {std::pair{Step::Parse, qint64(0)}, std::pair{Step::Parse, qint64(bytes.size() / 2)},
              std::pair{Step::Attachments, qint64(bytes.size() / 2)}}) {
            qsizetype reports = 0;
            try {
                read([&](Step step, qint64 done, qint64) {
                    ++reports;
                    // Throws at the first report that is not below stopAt in the recorded order.
                    if (std::pair{step, done} >= stopAt)
                        throw MapiError(MAPI_E_USER_CANCEL, {});
                });
                QFAIL("the read went on");
            } catch (const MapiError& error) {
                QCOMPARE(error.code(), MAPI_E_USER_CANCEL);
            }
            // The report count must equal the index of the first recorded report not below stopAt,
            // plus the one that threw, so nothing was reported after the throw.
            QCOMPARE(reports, std::lower_bound(seen.cbegin(), seen.cend(), stopAt) - seen.cbegin() + 1);
        }
    }

    // A forwarded message (message/rfc822) of a stored message is saved as it stands in its part, written
    // out piece by piece rather than made whole in memory first.
    void savesAForwardedMessageAsItStands()
    {
        // The inner message carries 600 KiB of data as base64, large enough that writing it out
        // takes several pieces.
        const QByteArray inner =
            crlf("From: Payroll <payroll@quorvel.example>\nTo: clerk@staff.example\nSubject: Earlier note\n"
                 "Date: Mon, 02 Mar 2026 10:14:00 +0100\nMIME-Version: 1.0\n"
                 "Content-Type: multipart/mixed; boundary=in\n\n--in\nContent-Type: text/plain\n\nold text\n"
                 "--in\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n") +
            QByteArray(600 * 1024, 'x').toBase64() + crlf("\n--in--\n");
        const QByteArray outer =
            crlf("Subject: fwd\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=out\n\n"
                 "--out\nContent-Type: text/plain\n\nsee below\n--out\n"
                 "Content-Type: message/rfc822\nContent-Disposition: attachment\n\n") +
            inner + crlf("\n--out--\n");
        MessageBuffer buffer;
        buffer.append(outer.constData(), outer.size());
        // The view holds the message read from the buffer.
        const MessageView view(MimeMessageReader::read(buffer, {}));
        QCOMPARE(view.attachments().size(), 1);
        // The data size is the inner message's byte count exactly as it stands in the part.
        QCOMPARE(view.message().attachments.first().dataSize(), qint64(inner.size()));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Earlier note.eml"));
        // The saved file must equal the inner part byte for byte.
        view.saveAttachment(view.attachments().first().number, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == inner);

        qint64 pieces = 0;
        qint64 largest = 0;
        // Counts the pieces the content source hands out and keeps the largest size.
        view.message().attachments.first().readData([&](const char*, qint64 size) {
            ++pieces;
            largest = std::max(largest, size);
        });
        // More than one piece, and none over 64 KiB.
        QVERIFY2(pieces > 1 && largest <= 64 * 1024,
                 qPrintable(QStringLiteral("%1 pieces, the largest %2 bytes").arg(pieces).arg(largest)));
    }

    void readsAHugeAttachmentInLinearTime()
    {
        // 24 MiB of bytes filled from their index, so the data varies instead of being constant.
        QByteArray data(24 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char((i * 131) >> 7);
        QByteArray base64 = data.toBase64();
        QByteArray lines;
        // Room for the base64 text plus one CRLF per 76 characters, which is 2 bytes for every 76.
        lines.reserve(base64.size() + base64.size() / 38);
        // Lines of 76 characters, the MIME limit for base64 lines.
        for (qsizetype i = 0; i < base64.size(); i += 76)
            lines += base64.mid(i, 76) + "\r\n";
        const QByteArray bytes = crlf("Subject: big\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                                      "Content-Type: application/octet-stream; name=big.bin\n"
                                      "Content-Transfer-Encoding: base64\n\n") +
                                 lines + "--b--\r\n";
        QElapsedTimer timer;
        timer.start();
        // A whole read of about 32 MiB of base64 plus line breaks.
        const MapiMessage m = MimeMessageReader::read(bytes, {});
        // A few hundred milliseconds when linear; quadratic copying would take minutes.
        QVERIFY2(timer.elapsed() < 20000, QByteArray::number(timer.elapsed()));
        QCOMPARE(m.attachments.size(), 1);
        // The size property is the decoded 24 MiB, not the encoded length.
        QCOMPARE(m.attachments.first().properties.integer(PR_ATTACH_SIZE), qint32(data.size()));
        QVERIFY(m.attachments.first().properties.binary(PR_ATTACH_DATA_BIN) == data);
    }
};

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestMimeMessageReader)
#include "tst_MimeMessageReader.moc"
