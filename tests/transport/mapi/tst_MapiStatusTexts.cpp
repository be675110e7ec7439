/*
 * Checks the user-facing status texts. `initializeFailure` maps a failed-initialisation code to a
 * fixed text and falls back to a generic one. `logonFailure` returns a Notice carrying its text
 * and whether it is shown in a plain message box. `wrap` inserts CRLF breaks after a blank, hyphen
 * or tab so that lines fit a column count. Every logon notice is also checked to keep each line
 * within 80 characters.
 */
#include "transport/mapi/MapiCodes.h"
#include "transport/mapi/MapiStatusTexts.h"

#include <QRegularExpression>
#include <QTest>

using namespace quorvel::transport::mapi;

namespace {

// Splits on CRLF, lone CR or lone LF, so texts built with bare CRs (the "session limit" row) are
// measured line by line. An empty text yields one empty line and so 0.
int longestLine(const QString& text)
{
    int longest = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        longest = qMax(longest, int(line.size()));
    return longest;
}

} // namespace

class TestMapiStatusTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initializeFailureTexts_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("invalid object") << 0x80040108u << "May fail if system resources are exhausted.";
        QTest::newRow("not enough resources")
            << 0x8004010Eu << "Not enough system resources were available to complete the operation.";
        QTest::newRow("version")
            << 0x80040110u
            << "The version of OLE installed on the workstation is not compatible with this \r\n"
               "version of MAPI.";
        // The middle part is 80 characters exactly: each carriage return starts a line of its own.
        QTest::newRow("session limit")
            << 0x80040112u
            << "MAPI sets up context specific to the current process.\r"
               "Failures may occur on Win16 if the number of processes exceeds a certain number,\r"
               "or on any system if available memory is exhausted.";
        QTest::newRow("too complex") << 0x80040117u << "The keys required by MAPI could not be initialized.";
        QTest::newRow("not initialized")
            << 0x80040605u << "The MAPI profile provider has encountered an error.";
        QTest::newRow("invalid parameter") << 0x80070057u << "Invalid parameter or flag!";
        // The logon-failed code has a text of its own in `logonFailure`, but at initialisation it
        // falls into the generic case.
        QTest::newRow("any other: logon failed") << 0x80040111u << "The MAPI Error!";
        QTest::newRow("any other: simple code") << 1u << "The MAPI Error!";
    }

    void initializeFailureTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(MapiStatusTexts::initializeFailure(hresult(code)), text);
    }

    void logonFailureTexts_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("logon failed")
            << 0x80040111u
            << "The logon did not succeed, either because one or more of the parameters to \r\n"
               "Profile were invalid or because there were too many sessions open already."
            << false;
        // User cancel is the only row here with a plain message box.
        QTest::newRow("user cancel")
            << 0x80040113u
            << "The user canceled the operation, typically by choosing the Cancel button in a \r\n"
               "dialog box."
            << true;
        // The blank that ends the first line is its 80th character.
        QTest::newRow("unconfigured")
            << 0x8004011Cu
            << "A service provider has not been configured, and therefore the operation did not \r\ncomplete."
            << false;
        QTest::newRow("timeout") << 0x80040401u
                                 << "MAPI serializes all logons through a mutex. This is returned if the "
                                    "another \r\nthread held the mutex."
                                 << false;
        // The generic logon text is a single line with no trailing period.
        QTest::newRow("any other") << 0x80004005u << "The logon did not succeed" << false;
        // A code that `initializeFailure` has a text for still gets the generic logon text, so the
        // two mappings are independent.
        QTest::newRow("initialize-only code") << 0x80040110u << "The logon did not succeed" << false;
    }

    void logonFailureTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QFETCH(bool, plain);
        const MapiStatusTexts::Notice notice = MapiStatusTexts::logonFailure(hresult(code));
        QCOMPARE(notice.text, text);
        QCOMPARE(notice.plainMessageBox, plain);
        // Checked for every row, fallbacks included, so a text added later without breaks would
        // fail here.
        QVERIFY(longestLine(notice.text) <= 80);
    }

    void wrapBreaksAtBlankHyphenOrTab_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("fits") << "one two" << 7 << "one two";
        // A line takes words together with their break character while the total stays within the
        // limit: "one two " is 8 characters and fits, but adding "three" would make 13. The blank
        // stays at the end of the line and CRLF follows it.
        QTest::newRow("blank") << "one two three" << 8 << "one two \r\nthree";
        // "payslip-mailer" is 14 characters, more than 10, so it breaks after the hyphen, which
        // stays on the first line.
        QTest::newRow("hyphen") << "payslip-mailer" << 10 << "payslip-\r\nmailer";
        QTest::newRow("tab") << "one\ttwo" << 5 << "one\t\r\ntwo";
        // With 5 columns, "aa bb " would be 6 characters, so each word goes on its own line. "dd
        // ee" has no trailing blank and fits exactly in 5.
        QTest::newRow("several lines") << "aa bb cc dd ee" << 5 << "aa \r\nbb \r\ncc \r\ndd ee";
        // The text's own LF is kept as it is and resets the count, so "ef gh" (5) fits without a
        // CRLF being added.
        QTest::newRow("own line break restarts the count") << "abcd\nef gh" << 5 << "abcd\nef gh";
        // A word without a break point inside it is never split, even when it exceeds the column
        // count.
        QTest::newRow("word longer than a line stays whole") << "abcdefgh ij" << 4 << "abcdefgh \r\nij";
        QTest::newRow("no break at all") << "abcdefgh" << 4 << "abcdefgh";
    }

    void wrapBreaksAtBlankHyphenOrTab()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QString, wrapped);
        QCOMPARE(MapiStatusTexts::wrap(text, columns), wrapped);
    }
};

QTEST_GUILESS_MAIN(TestMapiStatusTexts)
#include "tst_MapiStatusTexts.moc"
