// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "common/QuorvelError.h"
#include "transport/MailMessage.h"
#include "transport/mime/MessageWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <memory>

using namespace quorvel::transport;

// What a reader sees of each outgoing message, held against messages kept in tests/transport/
// written-messages/ as the SMTP transport wrote them before its writer moved onto GMime. The wire form
// (folding, encodings, boundaries, header order) may change; what a mail program shows may not.
// QUORVEL_UPDATE_GOLDEN=1 writes the current writer's messages into those files.

namespace {

// Every write uses this one instant, with a UTC offset of 8 × 3600 = 28800 seconds. readerView
// turns the Date header into Unix seconds and that offset, so the fixtures match only if this
// value stays the same.
const QDateTime kWhen(QDate(2025, 3, 4), QTime(9, 5, 7), QTimeZone(8 * 3600));
const QString kSender = QStringLiteral("payroll@quorvel.example");
// Ends with a slash, so a case name plus ".eml" is appended directly to give the fixture path.
const QString kFixtures = QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/../transport/written-messages/");

// The single place the tests call the writer, always with the fixed time kWhen.
WrittenMessage write(const MailMessage& message)
{
    return MessageWriter::write(message, kWhen);
}

// A deleter that drops one GObject reference. Owned is used only for objects this code created,
// such as streams, parsers and the parsed message, and never for pointers returned by get
// accessors.
template <typename T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T> using Owned = std::unique_ptr<T, Unref<T>>;

// GMime returns null for an absent name or header. Mapping null to an empty string lets an absent
// value be compared like any other text.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "");
}

// Writing through the data wrapper decodes the transfer encoding, so a part sent as base64 and one
// sent as quoted-printable compare equal when their bytes do. A part without content yields an
// empty array.
QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    Owned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, out.get());
    // The byte array belongs to the memory stream and is copied into the QByteArray before out
    // releases the stream.
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

QString addresses(GMimeMessage* message, GMimeAddressType type)
{
    QStringList out;
    InternetAddressList* list = g_mime_message_get_addresses(message, type);
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        out << text(internet_address_get_name(address)) + QStringLiteral(" <") +
                   text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))) +
                   QStringLiteral(">");
    }
    return out.join(QStringLiteral(", "));
}

// Appends one line per MIME part: the lower-cased type, then the charset, disposition, file name
// and name parameter when present. Children are indented two spaces per level. A multipart adds
// only its own line and recurses; a leaf part adds one more line holding its content.
void describePart(GMimeObject* object, int depth, QStringList& out)
{
    const QString indent(depth * 2, u' ');
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // Lower-cased so that casing in the wire form does not count as a difference.
    QString line = indent + text(g_mime_content_type_get_media_type(type)).toLower() + u'/' +
                   text(g_mime_content_type_get_media_subtype(type)).toLower();
    if (const char* charset = g_mime_content_type_get_parameter(type, "charset"))
        line += QStringLiteral(" charset=") + text(charset).toLower();
    if (GMIME_IS_MULTIPART(object)) {
        out << line;
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            describePart(g_mime_multipart_get_part(multipart, i), depth + 1, out);
        return;
    }
    // Any object that is not a multipart is treated as a leaf part.
    GMimePart* part = GMIME_PART(object);
    if (const char* disposition = g_mime_object_get_disposition(object))
        line += QStringLiteral(" disposition=") + text(disposition).toLower();
    if (const char* fileName = g_mime_part_get_filename(part))
        line += QStringLiteral(" filename=\"") + text(fileName) + u'"';
    if (const char* name = g_mime_content_type_get_parameter(type, "name"))
        line += QStringLiteral(" name=\"") + text(name) + u'"';
    out << line;
    const QByteArray content = decodedContent(part);
    // Text without a file name is compared as decoded UTF-8. Everything else is compared as base64
    // of its decoded bytes, including the .TXT attachment, which carries a file name, so binary
    // content stays exact.
    if (GMIME_IS_TEXT_PART(object) && !g_mime_part_get_filename(part))
        out << indent + QStringLiteral("  text: ") + QString::fromUtf8(content).toHtmlEscaped();
    else
        out << indent + QStringLiteral("  bytes: ") + QString::fromLatin1(content.toBase64());
}

// Everything of a message a reader is shown or a mail program acts on, one fact a line.
QStringList readerView(const QByteArray& content)
{
    // Called on every view because any test row may be the first to parse.
    g_mime_init();
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(content.constData(), size_t(content.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // An unparseable input gives a one-line view, which the caller's size check rejects for
    // fixtures.
    Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return {QStringLiteral("not a message")};
    GMimeObject* object = GMIME_OBJECT(message.get());
    QStringList view;
    // From, To, Cc, Subject, Date, MIME-Version, Message-ID and Headers make eight lines before
    // any part line.
    view << QStringLiteral("From: ") + addresses(message.get(), GMIME_ADDRESS_TYPE_FROM);
    view << QStringLiteral("To: ") + addresses(message.get(), GMIME_ADDRESS_TYPE_TO);
    view << QStringLiteral("Cc: ") + addresses(message.get(), GMIME_ADDRESS_TYPE_CC);
    view << QStringLiteral("Subject: ") + text(g_mime_message_get_subject(message.get()));
    GDateTime* date = g_mime_message_get_date(message.get());
    // The Date header is reduced to its instant and offset, so its textual form may change. The
    // offset is a GTimeSpan in microseconds, divided down to seconds, which gives 28800 for kWhen.
    view << QStringLiteral("Date: ") +
                (date ? QString::number(g_date_time_to_unix(date)) + u' ' +
                            QString::number(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND)
                      : QStringLiteral("none"));
    view << QStringLiteral("MIME-Version: ") + text(g_mime_object_get_header(object, "MIME-Version"));
    // The Message-ID is new for each message; its form and its domain stay.
    const QString id = text(g_mime_object_get_header(object, "Message-ID"));
    static const QRegularExpression idForm(QStringLiteral("^<[^<>@\\s]+@([^<>@\\s]+)>$"));
    const QRegularExpressionMatch idMatch = idForm.match(id);
    view << QStringLiteral("Message-ID: ") +
                (idMatch.hasMatch() ? QStringLiteral("<...@") + idMatch.captured(1) + u'>' : id);
    // Only header names are kept, lower-cased and sorted. The set of headers must match, including
    // repeated names, but their order need not.
    QStringList names;
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i)
        names << text(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i))).toLower();
    names.sort();
    view << QStringLiteral("Headers: ") + names.join(u' ');
    // The message's top-level part, described from depth 0.
    describePart(g_mime_message_get_mime_part(message.get()), 0, view);
    return view;
}

// A lone "." line, which would end SMTP DATA unless escaped, followed by 5000 bytes of i·7 mod
// 256. Because 7 and 256 share no factor, the first 256 bytes take every value, NUL, CR and LF
// among them; for example, i = 37 gives 259 mod 256 = 3.
QByteArray pdfBytes()
{
    QByteArray pdf = "%PDF-1.4\r\n.\r\n";
    for (int i = 0; i < 5000; ++i)
        pdf.append(char(i * 7 % 256));
    return pdf;
}

// One test row. The name doubles as the QTest row name and the fixture file name.
struct Case {
    const char* name;
    QString to;
    QString subject;
    QString body;
    QString attachment; // file name in the case's folder; empty for none
    // When false, the attachment path is set but the file is never created.
    bool attachmentExists = true;
};

// A row holds only its index, and the test function calls cases() again, so this list must come
// out the same on every call.
QList<Case> cases()
{
    // "long line " repeated 30 times gives one body line of 300 characters.
    const QString longBody = QStringLiteral("long line ").repeated(30);
    // Among the cases: a 300-letter word and 90 é's that a folded header cannot split plainly, a
    // subject carrying CR LF pairs, a blank line and U+2028, text that looks like an encoded word,
    // a body with a lone CR, leading dots, a "From " line and trailing blanks, and a recipient
    // field padded with blanks and both separators.
    return {
        {"ascii-pdf", QStringLiteral("ahmad.ismail@staff.example"), QStringLiteral("Payslip for March 2025"),
         QStringLiteral("Dear Ahmad,\n\nPlease find your payslip for March 2025 attached.\n"),
         QStringLiteral("A0001_202503.pdf")},
        {"non-ascii", QStringLiteral("juergen@staff.example"),
         QStringLiteral("Slip gaji Mac 2025 – Müller, 張偉 €"),
         QStringLiteral("Sehr geehrter Herr Müller,\n\nanbei Ihre Abrechnung (張偉).\nTotal = 1.234,56 €\n"),
         QStringLiteral("Gehaltsabrechnung März 2025 für Jürgen Müller-Lüdenscheidt.pdf")},
        {"long-subject",
         QStringLiteral("ahmad.ismail@staff.example"),
         QStringLiteral("Gaji bulan Mac ").repeated(12) + QStringLiteral("untuk Muhammad Hafiz bin Abdullah"),
         QStringLiteral("x"),
         {}},
        {"long-word-subject",
         QStringLiteral("ahmad.ismail@staff.example"),
         QString(300, u'x') + QStringLiteral(" Gaji ") + QString(90, QChar(0x00e9)),
         QStringLiteral("x"),
         {}},
        {"subject-line-break",
         QStringLiteral("ahmad.ismail@staff.example"),
         QStringLiteral("Payslip\r\nBcc: evil@attacker.example\r\n\r\nX\u2028Y"),
         QStringLiteral("x"),
         {}},
        {"subject-encoded-word-lookalike",
         QStringLiteral("ahmad.ismail@staff.example"),
         QStringLiteral("Pay =?utf-8?q?slip?= now"),
         QStringLiteral("x"),
         {}},
        {"txt", QStringLiteral("ahmad.ismail@staff.example"), QStringLiteral("Your password"), QString(),
         QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT")},
        {"other-type", QStringLiteral("ahmad.ismail@staff.example"), QStringLiteral("Report"),
         QStringLiteral("See the report.\r\nRegards\rPayroll"), QStringLiteral("report.doc")},
        {"no-attachment",
         QStringLiteral("ahmad.ismail@staff.example"),
         QStringLiteral("Notice"),
         QStringLiteral(".\n..leading dots\nFrom here on\ntrailing blanks  \n") + longBody +
             QStringLiteral("\n") + QString(200, u'=') + QStringLiteral("\n"),
         {}},
        {"missing-attachment", QStringLiteral("ahmad.ismail@staff.example"), QStringLiteral("Payslip"),
         QStringLiteral("text"), QStringLiteral("gone.pdf"), false},
        {"several-recipients", QStringLiteral(" a@x.example; b+tag@y.example ,c@z.example;"),
         QStringLiteral("Payslip"), QStringLiteral("To all of you\n"), QStringLiteral("A0002_202503.pdf")},
    };
}

} // namespace

class TestWrittenMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per case, named after it.
    void readerSeesWhatItSawBefore_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all.at(i).name) << i;
    }
    void readerSeesWhatItSawBefore()
    {
        QFETCH(int, index);
        // Each row writes into its own temporary folder, which is removed when dir goes out of
        // scope.
        const Case c = cases().at(index);
        QTemporaryDir dir;
        MailMessage message;
        message.from = kSender;
        message.to = c.to;
        message.subject = c.subject;
        message.body = c.body;
        // The path is set even when the file is not created, as for "gone.pdf".
        if (!c.attachment.isEmpty()) {
            message.attachmentPath = dir.filePath(c.attachment);
            if (c.attachmentExists) {
                QFile file(message.attachmentPath);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // A ".TXT" name gets one short CRLF-ended text line. Any other name gets pdfBytes,
                // whatever its extension, as "report.doc" does.
                file.write(c.attachment.endsWith(QLatin1String(".TXT"))
                               ? QByteArray("Your payslip password is: 12ab\r\n")
                               : pdfBytes());
            }
        }
        const WrittenMessage written = write(message);
        // The writer reports an attachment only when a file name was given and the file exists. A
        // missing file is left out rather than refused.
        QCOMPARE(written.attached, c.attachmentExists && !c.attachment.isEmpty());

        const QString fixture = kFixtures + QLatin1String(c.name) + QStringLiteral(".eml");
        QFile file(fixture);
        // In update mode the row writes the raw message as the fixture and returns without
        // comparing, so it passes whatever is written.
        if (qEnvironmentVariableIsSet("QUORVEL_UPDATE_GOLDEN")) {
            QDir().mkpath(kFixtures);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(written.content);
            return;
        }
        // The fixture path is printed when the file cannot be opened.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(fixture));
        const QByteArray before = file.readAll();
        // The fixture goes through the same reduction as the new message, so only differences a
        // reader would see remain.
        const QStringList expected = readerView(before);
        // More than the eight header lines means at least one part was described; "not a message"
        // gives a single line.
        QVERIFY(expected.size() > 8); // the fixture is a message
        QCOMPARE(readerView(written.content), expected);
    }

    // The refusals a relay would otherwise meet: nothing is written for them.
    void refusesWhatCouldInjectAHeader_data()
    {
        // An empty contentType means the row sets no attachment at all.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("error");
        // Error texts quote the offending field as given, with its line breaks.
        QTest::newRow("recipient line break")
            << kSender << "a@x.example\r\nBcc: evil@y.example"
            << ""
            << "'a@x.example\r\nBcc: evil@y.example' is not a valid e-mail address";
        QTest::newRow("recipient line feed")
            << kSender << "a@x.example\nRCPT TO:<evil@y.example>"
            << ""
            << "'a@x.example\nRCPT TO:<evil@y.example>' is not a valid e-mail address";
        QTest::newRow("sender line break") << "payroll@quorvel.example\r\nBcc: evil@y.example"
                                           << "a@x.example"
                                           << ""
                                           << "'payroll@quorvel.example\r\nBcc: evil@y.example' is not a "
                                              "valid e-mail address";
        // Two valid addresses are still refused for the sender, with a message of their own: the
        // sender must be one address.
        QTest::newRow("two senders")
            << "a@quorvel.example; b@quorvel.example"
            << "a@x.example"
            << ""
            << "'a@quorvel.example; b@quorvel.example' is not a single sender address";
        // Blanks and separators alone leave no recipient.
        QTest::newRow("no recipient") << kSender << " ; "
                                      << ""
                                      << "No recipient address given";
        // A missing attachment file is not itself an error, as the missing-attachment case shows,
        // so only the content type can cause this refusal.
        QTest::newRow("content type line break")
            << kSender << "a@x.example"
            << "text/plain\r\nBcc: evil@y.example"
            << "'text/plain\r\nBcc: evil@y.example' is not a valid attachment content type";
    }
    void refusesWhatCouldInjectAHeader()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, contentType);
        QFETCH(QString, error);
        MailMessage message;
        message.from = from;
        message.to = to;
        message.subject = QStringLiteral("Payslip");
        if (!contentType.isEmpty()) {
            // The path need not exist, since the refusal does not depend on the file.
            message.attachmentPath = QStringLiteral("/nonexistent/slip.pdf");
            message.attachmentContentType = contentType;
        }
        try {
            // write must throw. Reaching QFAIL means a message was produced.
            write(message);
            QFAIL("written");
        } catch (const quorvel::QuorvelError& e) {
            QCOMPARE(e.text(), error);
        }
    }
};

// Qt's test main without a GUI application object.
QTEST_GUILESS_MAIN(TestWrittenMessages)
#include "tst_WrittenMessages.moc"
