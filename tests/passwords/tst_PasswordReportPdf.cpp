/*
 * Writes password report content to PDF with PasswordReportPdf::write and reads it back through
 * the external pdftotext tool in layout mode, one string per page. The checks on the written file
 * cover the header on every page with a day/month/year date, and at most rowsPerPage detail lines
 * per page. They also cover a page count equal to PasswordReportLayout::pageCount, each row
 * exactly once and in order, and file mode 0600. An empty report must still print one page with
 * its header, and a missing folder must raise a QuorvelError naming the file.
 */
#include "common/QuorvelError.h"
#include "passwords/PasswordReport.h"
#include "passwords/PasswordReportLayout.h"
#include "passwords/PasswordReportPdf.h"
#include "support/DemoCompany.h"
#include "support/FileMode.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel::passwords;
using quorvel::test::DemoCompany;

namespace {

const QString companyName = QStringLiteral("Demo Trading Sdn Bhd");

// The text of each page, laid out as on paper.
QStringList pagesOf(const QString& pdfPath)
{
    QProcess pdftotext;
    // "-" as the output file sends the text to standard output. A run that does not finish within
    // 60 seconds or exits non-zero throws with the tool's error text, because QVERIFY cannot be
    // used in a function returning a value.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        throw quorvel::QuorvelError(QStringLiteral("pdftotext failed: ") +
                                    QString::fromLocal8Bit(pdftotext.readAllStandardError()));
    // pdftotext ends each page with a form feed, so splitting leaves an empty piece after the last
    // page, which is dropped.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Lines of a page holding an employee row: number, name and password in their columns.
QStringList detailLines(const QString& page)
{
    // A detail line starts, after any indent, with "A-" and four digits followed by at least two
    // spaces, the column gap; other text mentioning a number does not match. Static, so it is
    // compiled once.
    static const QRegularExpression row(QStringLiteral("^\\s*A-\\d{4}\\s{2,}"));
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (row.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

void verifyHeader(const QString& page, const QString& description, const QString& date)
{
    QVERIFY(page.contains(companyName));
    QVERIFY(page.contains(QStringLiteral("Quorvel Password Report")));
    // On failure the first 400 characters of the page are printed to show what pdftotext read.
    QVERIFY2(QRegularExpression(QStringLiteral("Date\\s+") + QRegularExpression::escape(date))
                 .match(page)
                 .hasMatch(),
             qPrintable(page.left(400)));
    QVERIFY(QRegularExpression(QStringLiteral("Query :\\s+") + QRegularExpression::escape(description))
                .match(page)
                .hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("Employee No\\s+Employee Name\\s+Password"))
                .match(page)
                .hasMatch());
}

} // namespace

class TestPasswordReportPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerRepeatsOnEveryPage()
    {
        DemoCompany company(false, 150);
        const PasswordReport report(company.connection(), company.tablePassword(),
                                    {QStringLiteral("ADMIN"), QStringLiteral("202612"), QStringLiteral("E"),
                                     QStringLiteral("F"), QStringLiteral("F")});
        // A day below 13 tells day/month from month/day.
        const PasswordReportContent content =
            report.reppass(QStringLiteral("ALL"), companyName, QDate(2026, 3, 7));
        // This report holds 149 rows, enough for at least three pages.
        QCOMPARE(content.rows.size(), 149); // A-0006 is paid in the other cycle only

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Report.pdf"));
        PasswordReportPdf::write(path, content);

        // Every password in the clear: its owner's only, as the desktop's "Save" and the command line
        // both write it.
        QCOMPARE(quorvel::test::fileMode(path), 0600);
        const QStringList pages = pagesOf(path);
        // The page count must agree with the layout's own formula for this many rows.
        QCOMPARE(pages.size(), PasswordReportLayout::pageCount(content.rows.size()));
        QVERIFY(pages.size() >= 3);
        QStringList details;
        for (const QString& page : pages) {
            verifyHeader(page, QStringLiteral("All employees"), QStringLiteral("07/03/2026"));
            const QStringList lines = detailLines(page);
            QVERIFY(lines.size() <= PasswordReportLayout::rowsPerPage());
            details += lines;
        }
        // The first page must be filled exactly, so a layout that places fewer rows than
        // rowsPerPage on a full page fails.
        QCOMPARE(detailLines(pages.constFirst()).size(), PasswordReportLayout::rowsPerPage());

        // Every employee once, in the report's order, with name and password in their columns.
        QCOMPARE(details.size(), content.rows.size());
        for (qsizetype i = 0; i < details.size(); ++i) {
            const PasswordReportRow& row = content.rows[i];
            // Columns are escaped and joined by gaps of two or more spaces. An empty password adds
            // no column, so its line must end after the name.
            QStringList expected{QRegularExpression::escape(row.empNo),
                                 QRegularExpression::escape(row.empName)};
            if (!row.password.isEmpty())
                expected << QRegularExpression::escape(row.password);
            const QRegularExpression pattern(
                QStringLiteral("^\\s*") + expected.join(QStringLiteral("\\s{2,}")) + QStringLiteral("\\s*$"));
            QVERIFY2(pattern.match(details[i]).hasMatch(), qPrintable(details[i]));
        }
    }

    void emptyReportStillPrintsItsHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        // Content with no rows at all.
        PasswordReportPdf::write(
            path, {companyName, QStringLiteral("Leaving this month"), QDate(2026, 12, 31), {}});
        const QStringList pages = pagesOf(path);
        QCOMPARE(pages.size(), 1);
        verifyHeader(pages.constFirst(), QStringLiteral("Leaving this month"), QStringLiteral("31/12/2026"));
        QVERIFY(detailLines(pages.constFirst()).isEmpty());
    }

    void unwritableFileIsNamedInTheError()
    {
        QTemporaryDir dir;
        // The "missing" folder is never created, so the write must fail.
        const QString path = dir.filePath(QStringLiteral("missing/Report.pdf"));
        try {
            PasswordReportPdf::write(path, {companyName, QString(), QDate(2026, 12, 31), {}});
            // Reached only when write returns without throwing.
            QFAIL("a report was written into a missing folder");
        } catch (const quorvel::QuorvelError& e) {
            // The error text must contain the file name.
            QVERIFY2(e.text().contains(QStringLiteral("Report.pdf")), qPrintable(e.text()));
        }
    }
};

QTEST_MAIN(TestPasswordReportPdf)
#include "tst_PasswordReportPdf.moc"
