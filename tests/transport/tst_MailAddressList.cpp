/*
 * Checks the two static entry points of MailAddressList. isValidAddress is tested row by row: the
 * data slot fills the "address" and "valid" columns, and QTest runs readsBareAddressesOnly once
 * per row, fetching each value by column name and type. parse is checked on a mixed field, and its
 * exact error texts are pinned, so any change of wording in MailAddressList fails here.
 */
#include "common/QuorvelError.h"
#include "transport/mime/MailAddressList.h"

#include <QTest>

using quorvel::QuorvelError;
using quorvel::transport::MailAddressList;

// GMime's address parser reads far more than a bare address: a word without a domain, comments, angle
// brackets, quoting, non-ASCII text, a trailing dot, several addresses where one was meant. Each of those
// must still be refused, since what is accepted goes into SMTP commands and headers as it stands.
class TestMailAddressList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the first three rows pass: a tag, an apostrophe, a hyphenated host and a bracketed IP
    // literal are all part of a bare address. Every later row breaks one rule and must be refused.
    void readsBareAddressesOnly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a.b@example.com" << true;
        QTest::newRow("tag and apostrophe") << "o'brien+slip@staff-1.example" << true;
        // The brackets of an address literal are accepted, while angle brackets around the whole
        // address are refused further down.
        QTest::newRow("address literal") << "payroll@[192.0.2.7]" << true;
        QTest::newRow("no domain") << "john" << false;
        QTest::newRow("one letter") << "N" << false;
        QTest::newRow("empty domain") << "b@" << false;
        QTest::newRow("empty local part") << "@x.example" << false;
        QTest::newRow("two at signs") << "a@b@x.example" << false;
        QTest::newRow("double dot domain") << "j@x..com" << false;
        QTest::newRow("double dot local part") << "a..b@x.example" << false;
        QTest::newRow("leading dot") << ".a@x.example" << false;
        QTest::newRow("trailing dot") << "a@x.example." << false;
        QTest::newRow("hyphen starts a label") << "a@-x.example" << false;
        QTest::newRow("underscore in host") << "a@x_y.example" << false;
        QTest::newRow("comment") << "a(comment)@x.example" << false;
        QTest::newRow("angle brackets") << "<a@x.example>" << false;
        QTest::newRow("display name") << "John <j@x.example>" << false;
        QTest::newRow("quoted local part") << "\"a>b\"@x.example" << false;
        QTest::newRow("group") << "staff: a@x.example;" << false;
        QTest::newRow("blank inside") << "a @x.example" << false;
        QTest::newRow("two addresses") << "a@x.example b@y.example" << false;
        QTest::newRow("non-ASCII local part") << "jürgen@x.example" << false;
        QTest::newRow("non-ASCII domain") << "a@bü.example" << false;
        // CR LF and a bare LF are both refused, since either would end an SMTP command or header
        // line and start a new one.
        QTest::newRow("line break") << "a@x.example\r\nBcc: evil@y.example" << false;
        QTest::newRow("line feed") << "a@x.example\nRCPT TO:<evil@y.example>" << false;
        // 250 letters plus the 10 characters of "@x.example" give 260 characters in all, with a
        // local part of 250.
        QTest::newRow("too long") << QString(250, u'a') + QStringLiteral("@x.example") << false;
    }
    void readsBareAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // A failing row is reported under its row name, so the names say which rule broke.
        QCOMPARE(MailAddressList::isValidAddress(address), valid);
    }

    void splitsAtSemicolonsAndCommas()
    {
        // Semicolons and commas both separate entries, and blanks around an entry are trimmed. The
        // trailing ";" leaves an empty entry that is dropped, not reported, so this field yields
        // exactly three addresses.
        QCOMPARE(MailAddressList::parse(QStringLiteral("a@x.example;b@y.example, c@z.example ;"),
                                        QStringLiteral("recipient")),
                 (QStringList{"a@x.example", "b@y.example", "c@z.example"}));
        // Returns the thrown text, or an empty string when parse does not throw, so a missing
        // refusal shows up as a mismatch against an empty string.
        const auto error = [](const QString& field) {
            try {
                MailAddressList::parse(field, QStringLiteral("sender"));
            } catch (const QuorvelError& e) {
                return e.text();
            }
            return QString();
        };
        // A field of only blanks, tabs and separators counts as no address at all. The second
        // argument of parse names the field in that message.
        QCOMPARE(error(QStringLiteral(" , ;\t")), QStringLiteral("No sender address given"));
        // One bad entry fails the whole field rather than being skipped, even after a valid one.
        // It is quoted as it stands after splitting and trimming.
        QCOMPARE(error(QStringLiteral("a@x.example; staff: b@y.example")),
                 QStringLiteral("'staff: b@y.example' is not a valid e-mail address"));
    }
};

// Qt's test main without a GUI application object; nothing here needs one.
QTEST_GUILESS_MAIN(TestMailAddressList)
#include "tst_MailAddressList.moc"
