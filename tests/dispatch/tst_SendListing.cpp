/*
 * Tests the dispatch send listing against a demo site's company database: the query that picks the
 * employees one user's run marked 'I', the heading built from a heading text and a period, the
 * listing that passes prepared content to a viewer, and the PDF writer. The PDF output is read
 * back with the pdftotext, pdffonts and pdfinfo command-line tools. initTestCase builds the site
 * and one shared query, and init clears every EMPSTATUS before each test, so each test marks only
 * the rows it needs through mark(). Helper functions turn a PDF into per-page text or into word
 * boxes in millimetres, so tests can check text, order and positions on the page.
 */
#include "app/Installation.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "dispatch/reports/SendListing.h"
#include "dispatch/reports/SendListingHeading.h"
#include "dispatch/reports/SendListingLayout.h"
#include "dispatch/reports/SendListingPdf.h"
#include "dispatch/reports/SendListingPdfFile.h"
#include "dispatch/reports/SendListingQuery.h"
#include "dispatch/reports/SendListingViewer.h"
#include "dispatch/ui/ListingPreviewWindow.h"
#include "support/DemoSite.h"
#include "support/FileMode.h"
#include "widgets/PagePreviewDialog.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace quorvel;
using namespace quorvel::dispatch;

namespace {

// Fixed inputs shared by the tests. The print time is fixed so that prepared content and
// printTimeText give the same text on every run.
const QString Admin = QStringLiteral("ADMIN");
const QString Period = QStringLiteral("202612");
const QString CompanyName = QStringLiteral("Demo Trading Sdn Bhd");
const QDateTime PrintTime(QDate(2026, 12, 28), QTime(9, 30, 1));
// Enough employees for a second page of the listing.
constexpr int SiteEmployees = 70;

// Runs an external tool and returns its standard output decoded as UTF-8. On a 30 s timeout, a
// crash or a nonzero exit it returns a bracketed failure text holding the tool's stderr instead of
// throwing, so the callers' contains() checks fail and print that text.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages as a reader extracts them, one text per page.
QStringList readerPages(const QString& pdfPath)
{
    // With '-' as the output file, pdftotext -layout writes to stdout and ends each page with a
    // form feed, so splitting on it gives one entry per page plus a trailing empty piece.
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // Drops that trailing piece so the list size equals the page count; for example, a one-page
    // PDF splits into the page text and an empty string, and ends as one entry.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// Left edge (mm from the paper's edge) and top of each word as a reader places it, page by page.
struct Word {
    // One-based page number, counted from the page elements seen before this word.
    int page;
    // Taken from xMin, xMax and yMin of the bbox output and converted from points to mm.
    qreal leftMm;
    qreal rightMm;
    qreal topMm;
    QString text;
};

// Scans the pdftotext -bbox HTML with one pattern that matches either a page start or a word
// element, so the page counter advances in document order as the words are collected.
QList<Word> readerWords(const QString& pdfPath)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    // Groups 1 to 3 capture xMin, yMin and xMax; yMax is passed over by [^>]*. Group 4 is the word
    // text, taken as it stands in the HTML without unescaping.
    static const QRegularExpression pageOrWord(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QList<Word> words;
    int page = 0;
    for (auto it = pageOrWord.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        // A PDF point is 1/72 inch, so 25.4/72 ≈ 0.3528 mm per point; for example, an xMin of 72
        // becomes 25.4 mm.
        constexpr qreal mmPerPoint = 25.4 / 72;
        // Fields are filled as left from group 1, right from group 3 and top from group 2,
        // following the Word field order rather than the capture order.
        words.append({page, m.captured(1).toDouble() * mmPerPoint, m.captured(3).toDouble() * mmPerPoint,
                      m.captured(2).toDouble() * mmPerPoint, m.captured(4)});
    }
    return words;
}

// Returns the first word, in reading order, on the given page (page 1 by default) whose text
// matches exactly, or nullopt when there is none.
std::optional<Word> firstWord(const QList<Word>& words, const QString& text, int page = 1)
{
    for (const Word& word : words) {
        if (word.page == page && word.text == text) {
            return word;
        }
    }
    return std::nullopt;
}

// The room between two words that follow each other on the first page, in mm.
qreal gapBetween(const QList<Word>& words, const QString& first, const QString& second)
{
    // Finds the two texts as consecutive entries, with the first on page 1, and returns the
    // second's left edge minus the first's right edge. Returns -1 when the pair never occurs,
    // which the caller's oneBlank > 0 check rejects.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i).page == 1 && words.at(i).text == first && words.at(i + 1).text == second) {
            return words.at(i + 1).leftMm - words.at(i).rightMm;
        }
    }
    return -1;
}

// Zero-based index of the first text line that contains the given text, or -1. It is used to
// compare the vertical order of rows, because -layout keeps each printed line on its own text
// line.
qsizetype lineOf(const QString& page, const QString& text)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text)) {
            return i;
        }
    }
    return -1;
}

// Records each content it is shown and does nothing else, so a test can check what print() passed
// on without any window or file.
class RecordingViewer : public SendListingViewer {
public:
    void show(const SendListingContent& content) override { shown.append(content); }
    QList<SendListingContent> shown;
};

} // namespace

// QTest runs the slots in declaration order with init() before each one. Database changes other
// than EMPSTATUS carry over from one test to the next.
class TestSendListing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Connects m_company to the site's company and binds m_query to it. Every test reuses this
        // one query, which is why cleanupTestCase resets it before disconnecting.
        m_site.emplace(false, SiteEmployees);
        const Installation installation = m_site->installation();
        m_site->connectCompany(m_company);
        m_query.emplace(m_company);
        // As the dispatch window does once when it is shown.
        m_query->setTablePassword(QStringLiteral("empserv"), installation.settings().tablePassword);
        m_query->setTablePassword(QStringLiteral("employee"), installation.settings().tablePassword);
    }
    // Clears the status of every row before each test, so rows marked 'I' by one test never reach
    // the next test's listing.
    void init() { execute({QStringLiteral("update empserv set EMPSTATUS=NULL")}); }

    // Pins the exact SQL text, in three lines with trailing blanks, so any change in the joins,
    // the filter or the ordering fails here before the data tests run.
    void statementIsThePayrollOne()
    {
        QCOMPARE(
            SendListingQuery::statementLines(),
            (QStringList{
                QStringLiteral(
                    "SELECT EMPLOYEE.EMP_NO,EMP_NAME,EMAIL_AC_NO,COMPANY_CODE FROM EMPLOYEE,EMPSERV "),
                QStringLiteral(
                    "WHERE EMPLOYEE.EMP_NO=EMPSERV.EMP_NO AND EMPSERV.USERID=:USERID AND EMPSTATUS='I' "),
                QStringLiteral("ORDER BY COMPANY_CODE,EMPLOYEE.EMP_NO"),
            }));
    }

    // The rows cover both run headings, the initial heading and a month-01 period. The expected
    // texts show that the payslip heading has two blanks before the month and the others have one.
    void heading_data()
    {
        QTest::addColumn<QString>("headingText");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("expected");
        QTest::newRow("payslip run: two blanks before the month")
            << SendListingHeading::payslipRun() << "201106"
            << "Quorvel for the month  Jun 2011 successful send out employee listing";
        QTest::newRow("password run: one blank")
            << SendListingHeading::passwordRun() << "201106"
            << "Password Report Jun 2011 successful send out employee listing";
        QTest::newRow("before any command chose one") << SendListingHeading::initial() << "202612"
                                                      << "Quorvel for the month Dec 2026 successful send out "
                                                         "employee listing";
        QTest::newRow("january") << SendListingHeading::payslipRun() << "202601"
                                 << "Quorvel for the month  Jan 2026 successful send out employee listing";
    }
    void heading()
    {
        QFETCH(QString, headingText);
        QFETCH(QString, period);
        QFETCH(QString, expected);
        // QLocale::c() keeps the month abbreviation in English whatever the locale of the machine.
        QCOMPARE(SendListingHeading::text(headingText, period, QLocale::c()), expected);
    }

    // periodPart takes the month from the given locale's short month names, so the expected text
    // is built from the same locale rather than hard-coded. It begins with a single blank.
    void headingMonthFollowsTheLocale()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(SendListingHeading::periodPart(Period, german),
                 QLatin1Char(' ') + german.monthName(12, QLocale::ShortFormat) +
                     QStringLiteral(" 2026 successful send out employee listing"));
    }

    // Each row breaks a different rule of the six-digit year-and-month period: its length, the
    // month range 01 to 12, digits only, and no sign.
    void malformedPeriodIsRefused_data()
    {
        QTest::addColumn<QString>("period");
        QTest::newRow("empty") << "";
        QTest::newRow("year only") << "2026";
        QTest::newRow("month 13") << "202613";
        QTest::newRow("month 00") << "202600";
        QTest::newRow("letter") << "2026A2";
        QTest::newRow("sign") << "+20612";
    }
    void malformedPeriodIsRefused()
    {
        QFETCH(QString, period);
        QVERIFY_THROWS_EXCEPTION(QuorvelError, SendListingHeading::periodPart(period, QLocale::c()));
    }

    // Company code first, then employee number, whatever order the run marked them in; only this user's
    // rows marked "I".
    void listsTheUsersSentEmployeesInOrder()
    {
        execute({QStringLiteral("update employee set COMPANY_CODE='AAA' where EMP_NO='A-0030'")});
        // Marked deliberately out of employee-number order.
        for (const char* empNo : {"A-0012", "A-0003", "A-0030", "A-0007"}) {
            mark(Admin, QLatin1String(empNo));
        }
        // Another user's mark, and a status other than 'I' for A-0002, must both stay out of
        // ADMIN's list.
        mark(QStringLiteral("CLERK"), QStringLiteral("A-0001"));
        execute(
            {QStringLiteral("update empserv set EMPSTATUS='X' where EMP_NO='A-0002' and USERID='ADMIN'")});

        const QList<SendListingRow> rows = SendListingQuery::read(*m_query, Admin);
        execute({QStringLiteral("update employee set COMPANY_CODE='DEMO' where EMP_NO='A-0030'")});

        QStringList order;
        for (const SendListingRow& row : rows) {
            order << row.empNo + QLatin1Char('/') + row.companyCode;
        }
        // A-0030 comes first because AAA sorts before DEMO; the rest follow by EMP_NO within DEMO.
        QCOMPARE(order, (QStringList{"A-0030/AAA", "A-0003/DEMO", "A-0007/DEMO", "A-0012/DEMO"}));
        QCOMPARE(rows.at(1).email, QString()); // A-0003 has no address and is still listed
        QVERIFY(!rows.at(0).empName.isEmpty());
        QVERIFY(rows.at(0).email.contains(QLatin1Char('@')));

        // The text output keeps three columns and leaves out COMPANY_CODE. textRows keeps the row
        // order and this field order.
        QCOMPARE(SendListing::textColumns(),
                 (QStringList{QStringLiteral("EMP_NO"), QStringLiteral("EMP_NAME"),
                              QStringLiteral("EMAIL_AC_NO")}));
        const QList<QStringList> text = SendListing::textRows(rows);
        QCOMPARE(text.size(), 4);
        QCOMPARE(text.at(0), (QStringList{rows.at(0).empNo, rows.at(0).empName, rows.at(0).email}));

        // Reading again replaces the statement and the user, as the end of every run does.
        QCOMPARE(SendListingQuery::read(*m_query, QStringLiteral("CLERK")).size(), 1);
        // A user with no marked rows gets an empty list rather than an error.
        QCOMPARE(SendListingQuery::read(*m_query, QStringLiteral("NORIGHT")).size(), 0);
    }

    // The heading chosen by the last command stays for the next listing; the print goes to the viewer.
    void printHandsTheListingToTheViewer()
    {
        mark(Admin, QStringLiteral("A-0005"));
        SendListing listing(*m_query);
        // A new listing holds the initial heading text until setHeadingText changes it.
        QCOMPARE(listing.headingText(), SendListingHeading::initial());
        listing.setHeadingText(SendListingHeading::passwordRun());
        RecordingViewer viewer;
        // The print time is taken inside print(), so the test brackets it between a time read
        // before the call, less one second of slack, and a time read after it.
        const QDateTime before = QDateTime::currentDateTime();
        listing.print({CompanyName, Admin, QStringLiteral("201106")}, viewer);
        QCOMPARE(viewer.shown.size(), 1);
        const SendListingContent& content = viewer.shown.first();
        QCOMPARE(content.companyName, CompanyName);
        QCOMPARE(content.userId, Admin);
        // print() formats the heading with the system locale, whereas the prepare() helper here
        // passes QLocale::c().
        QCOMPARE(content.heading, SendListingHeading::text(SendListingHeading::passwordRun(),
                                                           QStringLiteral("201106"), QLocale::system()));
        QVERIFY(content.printTime >= before.addSecs(-1) && content.printTime <= QDateTime::currentDateTime());
        QCOMPARE(content.rows.size(), 1);
        QCOMPARE(content.rows.first().empNo, QStringLiteral("A-0005"));
    }

    // What a reader sees on the page: company, heading, page description, user, print time, column titles
    // and the rows in listing order.
    void pdfReadsAsTheListing()
    {
        // Three rows marked out of order; the page must still list them by employee number.
        for (const char* empNo : {"A-0012", "A-0003", "A-0007"}) {
            mark(Admin, QLatin1String(empNo));
        }
        const SendListingContent content = prepare(SendListingHeading::payslipRun());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        SendListingPdf::write(path, content);

        const QStringList pages = readerPages(path);
        QCOMPARE(pages.size(), 1);
        const QString& page = pages.first();
        // Readers fold blanks, so the two blanks before the month show as the gap between the words.
        QVERIFY2(page.contains(QRegularExpression(
                     QStringLiteral("Quorvel for the month +Dec 2026 successful send out employee listing"))),
                 qPrintable(page));
        const QList<Word> words = readerWords(path);
        // Measures the gap left by one blank and the gap before the month. The second must be
        // within 10% of twice the first; for example, 1.0 mm and 2.0 mm pass, while 1.0 mm and 1.0
        // mm fail.
        const qreal oneBlank = gapBetween(words, QStringLiteral("the"), QStringLiteral("month"));
        const qreal twoBlanks = gapBetween(words, QStringLiteral("month"), QStringLiteral("Dec"));
        QVERIFY2(oneBlank > 0 && qAbs(twoBlanks - 2 * oneBlank) < 0.1 * oneBlank,
                 qPrintable(QStringLiteral("%1 %2").arg(oneBlank).arg(twoBlanks)));
        QVERIFY2(page.contains(CompanyName), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(page.contains(QStringLiteral("Userid : ADMIN")));
        // The fixed PrintTime is formatted in the C locale. The test checks only that the year and
        // the time appear, then that the page shows exactly this text.
        const QString printTime = SendListingLayout::printTimeText(PrintTime, QLocale::c());
        QVERIFY2(printTime.contains(QStringLiteral("2026")) && printTime.contains(QStringLiteral("09:30")),
                 qPrintable(printTime));
        QVERIFY2(page.contains(printTime), qPrintable(page));
        // The column titles sit on one line, in this order, separated by runs of blanks.
        QVERIFY(page.contains(
            QRegularExpression(QStringLiteral("Employee No +Employee Name +Email Address +Company"))));
        // Row lines must come below the column titles and in employee-number order, and the A-0012
        // line must also hold that row's email address.
        const qsizetype a3 = lineOf(page, QStringLiteral("A-0003"));
        const qsizetype a7 = lineOf(page, QStringLiteral("A-0007"));
        const qsizetype a12 = lineOf(page, QStringLiteral("A-0012"));
        QVERIFY(lineOf(page, QStringLiteral("Employee No")) < a3);
        QVERIFY(a3 < a7 && a7 < a12);
        QVERIFY(page.split(QLatin1Char('\n')).at(a12).contains(content.rows.at(2).email));

        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans-Bold")),
                 qPrintable(fonts)); // Arial's stand-in
        // pdfinfo must report no encryption and Letter paper: 612 x 792 points, which is 612/72 =
        // 8.5 by 792/72 = 11 inches.
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
        QVERIFY(info.contains(QStringLiteral("612 x 792 pts (letter)")));
    }

    // The items sit where the layout puts them: 6.35 mm margin plus the band position.
    void itemsSitAtTheirPositions()
    {
        // Two rows, so the distance between consecutive detail bands can be measured.
        mark(Admin, QStringLiteral("A-0001"));
        mark(Admin, QStringLiteral("A-0002"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        SendListingPdf::write(path, prepare(SendListingHeading::payslipRun()));
        const QList<Word> words = readerWords(path);

        // Left edge in mm of the first matching word on page 1, or -1 when it is absent, which
        // fails any position check.
        const auto leftOf = [&words](const QString& text) {
            const std::optional<Word> word = firstWord(words, text);
            return word ? word->leftMm : -1.0;
        };
        // Each expected left edge is the margin plus the item's band position; for example, the
        // page number is expected at 6.35 + 164.836 = 171.186 mm. 'Demo' is the first word of the
        // company line and 'DEMO' is a row's company code.
        constexpr qreal margin = 6.35;
        constexpr qreal tolerance = 0.6; // a glyph's side bearing
        QVERIFY(qAbs(leftOf(QStringLiteral("Demo")) - (margin + 6.879)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("Quorvel")) - (margin + 6.879)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("Page")) - (margin + 164.836)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("Userid")) - (margin + 7.144)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("Email")) - (margin + 91.281)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("Company")) - (margin + 157.427)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("A-0001")) - (margin + 6.879)) < tolerance);
        QVERIFY(qAbs(leftOf(QStringLiteral("DEMO")) - (margin + 157.427)) < tolerance);

        // The heading's top 8.467 mm below the company line's; one detail band per row.
        const qreal rowPitch = firstWord(words, QStringLiteral("A-0002"))->topMm -
                               firstWord(words, QStringLiteral("A-0001"))->topMm;
        // Each detail band is 3.704 mm tall, so consecutive rows must differ by that amount within
        // 0.05 mm.
        QVERIFY2(qAbs(rowPitch - 3.704) < 0.05, qPrintable(QString::number(rowPitch)));
        // From the user line down to the first row is expected to be 24.077 - 14.023 = 10.054 mm,
        // with 1 mm allowed either way.
        const qreal headerToRow = firstWord(words, QStringLiteral("A-0001"))->topMm -
                                  firstWord(words, QStringLiteral("Userid"))->topMm;
        QVERIFY2(headerToRow > 24.077 - 14.023 - 1 && headerToRow < 24.077 - 14.023 + 1,
                 qPrintable(QString::number(headerToRow)));
    }

    // Every page carries the header with the page count of the whole listing.
    void twoPageListing()
    {
        // Marks all of ADMIN's rows at once, giving 70 rows, more than one page holds.
        execute({QStringLiteral("update empserv set EMPSTATUS='I' where USERID='ADMIN'")});
        const SendListingContent content = prepare(SendListingHeading::payslipRun());
        QCOMPARE(content.rows.size(), SiteEmployees);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        SendListingPdf::write(path, content);

        const QStringList pages = readerPages(path);
        QCOMPARE(pages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString& page = pages.at(i);
            QVERIFY(page.contains(QStringLiteral("Page %1 of 2").arg(i + 1)));
            QVERIFY(page.contains(CompanyName));
            QVERIFY(page.contains(QRegularExpression(QStringLiteral("Quorvel for the month +Dec 2026"))));
            QVERIFY(page.contains(QStringLiteral("Employee No")));
        }
        // 64 bands fit between the header and the footer.
        QVERIFY(pages.at(0).contains(QStringLiteral("A-0064")));
        // The split is 64 rows on page 1 and the remaining 70 - 64 = 6 rows, A-0065 to A-0070, on
        // page 2.
        QVERIFY(!pages.at(0).contains(QStringLiteral("A-0065")));
        QVERIFY(pages.at(1).contains(QStringLiteral("A-0065")));
        QVERIFY(pages.at(1).contains(QStringLiteral("A-0070")));
    }

    // A run stopped at its first employee lists nobody, but the page still prints its headings.
    void emptyListingStillPrintsItsHeadings()
    {
        // init() left nothing marked, so this content has no rows.
        const SendListingContent content = prepare(SendListingHeading::passwordRun());
        QVERIFY(content.rows.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listing.pdf"));
        SendListingPdf::write(path, content);
        const QStringList pages = readerPages(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(
            QStringLiteral("Password Report Dec 2026 successful send out employee listing")));
        QVERIFY(pages.first().contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(pages.first().contains(QStringLiteral("Email Address")));
        // No employee-number prefix may appear, which shows that no detail band was printed.
        QVERIFY(!pages.first().contains(QStringLiteral("A-00")));
    }

    // The command line's end of a run: the listing goes to a file, and its rows stay for the text output.
    void listingToAFile()
    {
        mark(Admin, QStringLiteral("A-0009"));
        QTemporaryDir dir;
        // The file object is passed as the viewer: print() hands it the content, and written()
        // then returns that content while the PDF lies at filePath().
        SendListingPdfFile file(dir.filePath(QStringLiteral("sent.pdf")));
        SendListing listing(*m_query);
        listing.setHeadingText(SendListingHeading::payslipRun());
        listing.print({CompanyName, Admin, Period}, file);
        QCOMPARE(file.written().rows.size(), 1);
        // Mode 0600 is read and write for the owner only, with nothing for group or others.
        QCOMPARE(quorvel::test::fileMode(file.filePath()), 0600); // it names the employees paid
        QCOMPARE(SendListing::textRows(file.written().rows).first().first(), QStringLiteral("A-0009"));
        const QStringList pages = readerPages(file.filePath());
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(QStringLiteral("A-0009")));
    }

    // Writing into a folder that does not exist must throw a QuorvelError whose text starts with
    // the path. QFAIL catches a write that returns normally.
    void unwritableFileIsNamed()
    {
        const QString path = QStringLiteral("/nonexistent-folder/listing.pdf");
        try {
            SendListingPdf::write(path, prepare(SendListingHeading::payslipRun()));
            QFAIL("no error was raised");
        } catch (const QuorvelError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Cannot write the send listing to ") + path),
                     qPrintable(e.text()));
        }
    }

    // The preview window opens maximised with its caption and shows the listing's pages.
    void previewWindow()
    {
        // All rows are marked so that the preview runs to two pages.
        execute({QStringLiteral("update empserv set EMPSTATUS='I' where USERID='ADMIN'")});
        // fileNameFor builds the suggested name from the company code, the period and the run
        // letter; the expected ending shows the letter written straight after the period.
        const auto window = ui::ListingPreviewWindow::ppReport2PreviewFormCreate(
            prepare(SendListingHeading::payslipRun()),
            ui::ListingPreviewWindow::fileNameFor(QStringLiteral("DEMO"), QStringLiteral("202612"),
                                                  QStringLiteral("E")));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Payslip Checking Report"));
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        // Makes the preview lay out its pages before they are counted.
        window->previewWidget()->updatePreview();
        QCOMPARE(window->previewWidget()->pageCount(), 2);
        // A name of its own, which the password report's does not overwrite.
        QVERIFY2(window->suggestedFile().endsWith(QStringLiteral("/Send listing DEMO 202612E.pdf")),
                 qPrintable(window->suggestedFile()));

        // As the end of a run shows it: modal, and the caller goes on once it is closed.
        QTimer::singleShot(0, [] {
            // Runs from the event loop that the modal show() below starts. It closes whatever
            // modal widget is active so that show() returns.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        // This show() returns only when its modal window closes, so the zero-delay timer has to be
        // queued before the call.
        ui::ListingPreviewWindow viewer;
        viewer.show(prepare(SendListingHeading::payslipRun()));
    }

    void cleanupTestCase()
    {
        // Releases the shared query before the connection it uses is closed.
        m_query.reset();
        m_company.disconnect();
    }

private:
    // Runs the statement on a fresh query over the company connection; the number of affected rows
    // is not checked.
    void execute(const QStringList& statement)
    {
        data::Query query(m_company);
        query.setSql(statement);
        query.execSql();
    }

    // Sets EMPSTATUS to 'I' for one user's row and records a failure unless exactly one row was
    // updated, for example when the employee number does not exist.
    void mark(const QString& userId, const QString& empNo)
    {
        data::Query query(m_company);
        query.setSql(
            {QStringLiteral("update empserv set EMPSTATUS='I' WHERE USERID=:USERID AND EMP_NO=:EMP_NO")});
        query.setParam(QStringLiteral("USERID"), userId);
        query.setParam(QStringLiteral("EMP_NO"), empNo);
        QCOMPARE(query.execSql(), 1);
    }

    // Builds the content as print() would, but with the fixed PrintTime and the C locale, so the
    // PDF text is the same on every machine.
    SendListingContent prepare(const QString& headingText)
    {
        SendListing listing(*m_query);
        listing.setHeadingText(headingText);
        return listing.prepare({CompanyName, Admin, Period}, PrintTime, QLocale::c());
    }

    // Held as optionals so they are built in initTestCase rather than when the object is
    // constructed, and so the query can be reset before the connection closes.
    std::optional<test::DemoSite> m_site;
    data::Connection m_company;
    std::optional<data::Query> m_query;
};

// QTEST_MAIN sets up a GUI application, which the preview window test needs.
QTEST_MAIN(TestSendListing)
#include "tst_SendListing.moc"
