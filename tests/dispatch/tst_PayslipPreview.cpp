/*
 * Tests the payslip preview: given a selection of employee rows and a setup, PayslipPreview either
 * writes the first selected employee's stored PDF into the work folder and opens it, or, for the
 * Dot Matrix format, hands the payslip text read from the payroll tables to a viewer.
 * FakeSelection, RecordingOpener and RecordingViewer stand in for the grid, the file opener and
 * the viewer, and record what the preview did to them. These records include the rows moved to,
 * whether grid redraws were suspended while moving, the files opened and the messages shown by
 * then. initTestCase builds one demo site and connection shared by all tests, and renders three
 * stored PDFs that demoRows pairs with employees A-0001 to A-0003. The command-line
 * PayslipPreviewDocument and the Dot Matrix preview window are checked as well.
 */
#include "app/Installation.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/reports/PayslipLayoutViewer.h"
#include "dispatch/reports/PayslipPreview.h"
#include "dispatch/reports/PayslipPreviewDocument.h"
#include "dispatch/reports/PayslipPreviewSelection.h"
#include "dispatch/reports/PreviewFileOpener.h"
#include "dispatch/ui/PayslipPreviewWindow.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "widgets/PagePreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::ScriptedOperator;

namespace {

// Used by setup() and by every expected file name, such as A0003py202612.pdf.
const QString Period = QStringLiteral("202612");

// The recipient list as the preview walks it; records what the walk did to it.
class FakeSelection : public PayslipPreviewSelection {
public:
    // One recipient row. A nullopt storedPdf plays a table without the stored-PDF column, while an
    // empty QByteArray plays a stored PDF with no content; the preview reports the two
    // differently.
    struct Row {
        QString empNo;
        std::optional<QByteArray> storedPdf;
    };

    explicit FakeSelection(QList<Row> rows) : m_rows(std::move(rows))
    {
        // Each resume of display updates counts as one grid redraw, so the tests can require
        // exactly one redraw per show().
        updates.setResumeHandler([this] { ++redraws; });
    }

    std::vector<int> selectedRows() const override { return selected; }
    void setCurrentRow(int row) override
    {
        // Fails the running test if the preview moves the current row while redraws are still
        // live; the row is then not recorded.
        QVERIFY(updates.isSuspended()); // moving must not redraw the grid
        visited.append(row);
    }
    QString empNo(int row) const override { return m_rows.at(row).empNo; }
    std::optional<QByteArray> storedPayslip(int row) override { return m_rows.at(row).storedPdf; }
    data::DisplayUpdates& displayUpdates() override { return updates; }
    // Tests expect this after a successful show() and expect the selection untouched after an
    // error.
    void clearSelection() override { selected.clear(); }

    // The order is set by each test, e.g. {2, 0, 1}; its first entry is the row the preview treats
    // as first selected.
    std::vector<int> selected;
    // Rows passed to setCurrentRow, in call order.
    QList<int> visited;
    data::DisplayUpdates updates;
    int redraws = 0;

private:
    QList<Row> m_rows;
};

// Records the files it was asked to open and what the operator had been shown by then.
class RecordingOpener : public PreviewFileOpener {
public:
    // Holds a reference, so op must outlive the opener; each test declares op first.
    explicit RecordingOpener(const ScriptedOperator& op) : m_op(op) {}
    bool open(const QString& path) override
    {
        opened << path;
        // Snapshot of the messages at the moment of opening, which proves a message came before
        // the open.
        shownBefore = m_op.shown();
        // Set to false to play a machine with no application for PDF files.
        return succeeds;
    }
    QStringList opened;
    QStringList shownBefore;
    bool succeeds = true;

private:
    const ScriptedOperator& m_op;
};

class RecordingViewer : public PayslipLayoutViewer {
public:
    void showPayslip(const PayslipLayout& layout, const QString& payslipText) override
    {
        texts << payslipText;
        // Lets a test prove that the logo from the setup reached the layout.
        hadLogo = !layout.logo().isNull();
    }
    QStringList texts;
    bool hadLogo = false;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which never equals a non-empty stored PDF.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t fileMode(const QString& path)
{
    struct stat info {};
    // Keeps only the permission bits (07777 drops the file-type bits); a failed stat gives 0, so a
    // missing file never passes a 0600 check.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QString readerText(const QString& path)
{
    QProcess process;
    // pdftotext writes the text to standard output ("-"); -layout keeps the fixed-width columns.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    // Waits at most 30 seconds; a non-zero exit gives an empty string, so text checks then fail.
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

QStringList folderEntries(const QString& folder)
{
    // Hidden files are listed too, so any leftover temporary file would show in the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestPayslipPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Created here rather than at construction, so the site exists only while the tests run.
        m_site.emplace();
        const Installation installation = m_site->installation();
        m_company.setPath(installation.companyPath(QStringLiteral("DEMO")));
        m_company.setTablePassword(installation.settings().tablePassword);
        m_company.connect();
        // The installation's service user; serviceUserSeesThePath runs as this user.
        m_serviceId = installation.settings().serviceId;
        for (const char* empNo : {"A-0001", "A-0002", "A-0003"}) {
            // One stored PDF per demo employee, rendered with the default layout; the index
            // matches the row in demoRows.
            m_stored << PayslipRenderer(PayslipLayout())
                            .render(QStringLiteral("STORED PAYSLIP ") + QLatin1String(empNo));
        }
    }
    // Only the first selected row is previewed, byte for byte and owner-only; all rows are unselected.
    void graphicalShowsTheFirstSelectedOnly()
    {
        QTemporaryDir work;
        FakeSelection list(demoRows());
        list.selected = {2, 0, 1};
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);

        const QString remembered = preview.show(list, setup(QStringLiteral("PDF"), work.path()));

        // The employee number loses its dash, then "py" and the period follow: A-0003 and 202612
        // give A0003py202612.pdf.
        const QString expected = work.path() + QDir::separator() + QStringLiteral("A0003py202612.pdf");
        QCOMPARE(remembered, expected);
        QCOMPARE(opener.opened, QStringList{expected});
        QCOMPARE(folderEntries(work.path()), QStringList{QStringLiteral("A0003py202612.pdf")});
        // The setup asks for encryptedPdf "YES", yet the file must match the stored bytes exactly.
        QCOMPARE(fileBytes(expected), m_stored.at(2)); // as stored: no protection added
        QCOMPARE(fileMode(expected), mode_t(0600));
        QCOMPARE(op.shown(), QStringList());
        // The graphical path moves to the first selected row only, unlike Dot Matrix, which visits
        // every selected row.
        QCOMPARE(list.visited, QList<int>{2});
        QVERIFY(list.selected.empty());
        QVERIFY(!list.updates.isSuspended());
        // Redraws were suspended and resumed exactly once.
        QCOMPARE(list.redraws, 1);
        QVERIFY(viewer.texts.isEmpty());

        // A second preview of the same employee and period replaces the file.
        list.selected = {2};
        // Same employee, period and folder again: the file is overwritten, so the folder still
        // holds one entry.
        QCOMPARE(preview.show(list, setup(QStringLiteral("PDF"), work.path())), expected);
        QCOMPARE(folderEntries(work.path()).size(), 1);
    }

    // The service user is told where the file is before the viewer opens it.
    void serviceUserSeesThePath()
    {
        QTemporaryDir work;
        FakeSelection list(demoRows());
        list.selected = {0};
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);
        PayslipPreview::Setup values = setup(QStringLiteral("PDF"), work.path());
        // Runs as the installation's service user, which makes the preview report the path first.
        values.run.userId = m_serviceId;

        const QString path = preview.show(list, values);
        // ScriptedOperator records each message with a level prefix such as "info: ".
        QCOMPARE(opener.shownBefore, QStringList{QStringLiteral("info: PDF PATH : ") + path});
        QCOMPARE(opener.opened, QStringList{path});
    }

    void graphicalMessages_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("storedPdf");
        QTest::addColumn<bool>("openerSucceeds");
        QTest::addColumn<QString>("shown"); // %1 = preview file
        QTest::addColumn<bool>("opened");
        // An empty stored PDF is reported as info and nothing is opened.
        QTest::newRow("empty stored PDF")
            << std::optional<QByteArray>(QByteArray()) << true << "info: Empty Payslip PDF file!" << false;
        // The opener returning false leads to a warning naming the file, after an open was
        // attempted.
        QTest::newRow("no application for PDF files")
            << std::optional<QByteArray>(QByteArray("%PDF-1.4 stored")) << false
            << "warn: No application could be started to show the payslip preview %1." << true;
    }
    void graphicalMessages()
    {
        QFETCH(std::optional<QByteArray>, storedPdf);
        QFETCH(bool, openerSucceeds);
        QFETCH(QString, shown);
        QFETCH(bool, opened);
        QTemporaryDir work;
        FakeSelection list({{QStringLiteral("A-0004"), storedPdf}});
        list.selected = {0};
        ScriptedOperator op;
        RecordingOpener opener(op);
        opener.succeeds = openerSucceeds;
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);

        const QString path = preview.show(list, setup(QStringLiteral("PDF"), work.path()));
        QCOMPARE(path, work.path() + QDir::separator() + QStringLiteral("A0004py202612.pdf"));
        // Only the row whose message holds %1 gets the path substituted.
        QCOMPARE(op.shown(), QStringList{shown.contains(QStringLiteral("%1")) ? shown.arg(path) : shown});
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        // Remembered either way, so the file goes when the window closes.
        QVERIFY(QFile::exists(path));
        // The selection is cleared in both outcomes.
        QVERIFY(list.selected.empty());
    }

    // Nothing selected: the Graphical preview does and shows nothing; Dot Matrix shows the empty layout;
    // a format that is neither previews nothing.
    void nothingSelected_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("layouts");
        QTest::newRow("graphical") << "PDF" << QStringList();
        // Even with nothing selected, Dot Matrix hands the viewer one empty text.
        QTest::newRow("dot matrix") << "DOSMODE" << QStringList{QString()};
        // "N" is neither "PDF" nor "DOSMODE".
        QTest::newRow("neither") << "N" << QStringList();
    }
    void nothingSelected()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, layouts);
        QTemporaryDir work;
        FakeSelection list(demoRows());
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);
        QCOMPARE(preview.show(list, setup(format, work.path())), QString());
        QCOMPARE(viewer.texts, layouts);
        QCOMPARE(op.shown(), QStringList());
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(folderEntries(work.path()), QStringList());
        // The grid still redraws once when there is nothing to do.
        QCOMPARE(list.redraws, 1);
    }

    // Dot Matrix shows the first selected employee's payslip from the payroll tables, writes no file, and
    // still walks (and unselects) every row.
    void dotMatrixShowsTheFirstSelectedPayslip()
    {
        QTemporaryDir work;
        FakeSelection list(demoRows());
        list.selected = {1, 2};
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);
        PayslipPreview::Setup values = setup(QStringLiteral("DOSMODE"), work.path());
        // A non-null 40x12 image, so hadLogo can prove the logo was passed through.
        values.logo = QImage(40, 12, QImage::Format_RGB32);

        QCOMPARE(preview.show(list, values), QString());
        QCOMPARE(viewer.texts.size(), 1);
        // Row 1 is A-0002. The text comes from the payroll tables, not from the stored PDF.
        QVERIFY2(viewer.texts.first().contains(QStringLiteral("Employee No : A-0002")),
                 qPrintable(viewer.texts.first()));
        // Period and cycle come from setup's run values.
        QVERIFY(viewer.texts.first().contains(QStringLiteral("PAYSLIP FOR PERIOD 202612  CYCLE E")));
        QVERIFY(viewer.hadLogo);
        // Every selected row is visited in order, although only the first is shown.
        QCOMPARE(list.visited, (QList<int>{1, 2}));
        QVERIFY(list.selected.empty());
        QCOMPARE(folderEntries(work.path()), QStringList());
        QVERIFY(opener.opened.isEmpty());
    }

    // A stored PDF that cannot be written stops the preview with the system's reason; the grid draws
    // again and the selection stays for another try.
    void unwritableFolderStops()
    {
        QTemporaryDir parent;
        // TEMP is never created, so writing the stored PDF into it fails.
        const QString missing = parent.filePath(QStringLiteral("TEMP"));
        FakeSelection list(demoRows());
        list.selected = {0, 1};
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);
        try {
            preview.show(list, setup(QStringLiteral("PDF"), missing));
            QFAIL("no error was raised");
        } catch (const QuorvelError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("A0001py202612.pdf")), qPrintable(e.text()));
            // The message names the file and carries the operating system's reason.
            QVERIFY2(e.text().contains(QStringLiteral("No such file or directory")), qPrintable(e.text()));
        }
        QVERIFY(!list.updates.isSuspended());
        // Unlike a successful show(), the selection is kept and redraws are resumed.
        QCOMPARE(list.selected, (std::vector<int>{0, 1}));
        QVERIFY(opener.opened.isEmpty());
        // The preview does not create the missing folder.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void graphicalWithoutStoredPdfColumn()
    {
        QTemporaryDir work;
        FakeSelection list({{QStringLiteral("B-0001"), std::nullopt}});
        list.selected = {0};
        ScriptedOperator op;
        RecordingOpener opener(op);
        RecordingViewer viewer;
        PayslipPreview preview(m_company, op, opener, viewer);
        try {
            preview.show(list, setup(QStringLiteral("PDF"), work.path()));
            QFAIL("no error was raised");
        } catch (const QuorvelError& e) {
            // The exact text comes from the same helper the preview uses, so the wording is
            // checked in one place.
            QCOMPARE(e.text(), PayslipPreviewDocument::noStoredPdfText(QStringLiteral("B-0001")));
            QVERIFY(e.text().contains(QStringLiteral("TPAYSLIP")));
        }
        // Nothing is written when there is no stored PDF.
        QCOMPARE(folderEntries(work.path()), QStringList());
    }

    // One employee's preview as a file, for the command line.
    void previewDocument()
    {
        // Run values: user, period and cycle, as in setup().
        PayslipPreviewDocument document(m_company, {QStringLiteral("ADMIN"), Period, QStringLiteral("E")});
        const PayslipRecipient recipient{QStringLiteral("A-0002"), m_stored.at(1)};
        QTemporaryDir work;

        const QString graphical = work.filePath(QStringLiteral("graphical.pdf"));
        document.write(recipient, QStringLiteral("PDF"), graphical);
        // The graphical format writes the stored bytes unchanged, readable by the owner only.
        QCOMPARE(fileBytes(graphical), m_stored.at(1));
        QCOMPARE(fileMode(graphical), mode_t(0600));

        const QString dotMatrix = work.filePath(QStringLiteral("dotmatrix.pdf"));
        document.write(recipient, QStringLiteral("DOSMODE"), dotMatrix);
        const QString text = readerText(dotMatrix);
        QVERIFY2(text.contains(QStringLiteral("Employee No : A-0002")), qPrintable(text));
        // Dot Matrix renders from the payroll tables, so none of the stored PDF's text appears.
        QVERIFY(!text.contains(QStringLiteral("STORED PAYSLIP")));

        // Returns the error text, or an empty string when pdf() did not throw.
        const auto refused = [&document](const PayslipRecipient& who, const QString& format) {
            try {
                document.pdf(who, format);
            } catch (const QuorvelError& e) {
                return e.text();
            }
            return QString();
        };
        QCOMPARE(refused({QStringLiteral("A-0002"), QByteArray()}, QStringLiteral("PDF")),
                 QStringLiteral("Empty Payslip PDF file!"));
        // A missing stored PDF gives a different message from an empty one.
        QCOMPARE(refused({QStringLiteral("A-0002"), std::nullopt}, QStringLiteral("PDF")),
                 PayslipPreviewDocument::noStoredPdfText(QStringLiteral("A-0002")));
        // An unknown format is named in quotes in the message.
        QVERIFY(refused(recipient, QStringLiteral("N")).contains(QStringLiteral("\"N\"")));
    }

    // The Dot Matrix preview window opens maximised with its caption and shows the payslip's pages.
    void previewWindow()
    {
        PayslipQuery query(m_company);
        const QString text =
            query.read(QStringLiteral("ADMIN"), Period, QStringLiteral("E"), QStringLiteral("A-0001"));
        const auto window = ui::PayslipPreviewWindow::createWindow(PayslipLayout(), text);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Payslip Preview"));
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        // Forces the page layout before counting pages; one employee's payslip fits on one page.
        window->previewWidget()->updatePreview();
        QCOMPARE(window->previewWidget()->pageCount(), 1);
    }

    // Runs once after all tests, closing the connection opened in initTestCase.
    void cleanupTestCase() { m_company.disconnect(); }

private:
    QList<FakeSelection::Row> demoRows() const
    {
        // Rows 0 to 2 pair each employee with the stored PDF rendered for them.
        return {{QStringLiteral("A-0001"), m_stored.at(0)},
                {QStringLiteral("A-0002"), m_stored.at(1)},
                {QStringLiteral("A-0003"), m_stored.at(2)}};
    }

    // Builds the setup every test starts from: ADMIN, Period, cycle E, with the given format and
    // work folder. Tests change single fields afterwards.
    static PayslipPreview::Setup setup(const QString& format, const QString& folder)
    {
        PayslipPreview::Setup values;
        values.settings.pdfFormat = format;
        // Set in every setup, so the graphical tests also show the stored bytes are written
        // without added protection.
        values.settings.encryptedPdf = QStringLiteral("YES");
        values.settings.workFolder = folder;
        values.run = {QStringLiteral("ADMIN"), Period, QStringLiteral("E")};
        values.serviceId = QStringLiteral("OVERWARD");
        return values;
    }

    std::optional<test::DemoSite> m_site;
    data::Connection m_company;
    QString m_serviceId;
    QList<QByteArray> m_stored;
};

QTEST_MAIN(TestPayslipPreview)
#include "tst_PayslipPreview.moc"
