/*
 * Drives the real dispatch window offscreen against one shared demo site and checks its layout,
 * menus, keys, mouse handling, sorting, selection, tooltips, focus marks and progress window.
 * Window extends the fixture that builds and opens TForm1. It adds helpers to click grid cells and
 * column titles by position and to list names and row indices, and it attaches a
 * QAbstractItemModelTester to the grid's model before the first load. Every message the window
 * raises goes through the scripted operator, so tests read op.shown() to assert that none
 * appeared, or exactly which did. PaintLog records a label's painted texts to prove it was
 * repainted without running the event loop.
 */
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/ui/RecipientGrid.h"
#include "dispatch/ui/RecipientModel.h"
#include "dispatch/ui/TForm1.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "support/ui/DispatchWindowFixture.h"
#include "support/ui/ProgramLook.h"
#include "widgets/ElidedLabel.h"
#include "widgets/TFormMsg.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QWindow>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// The dispatch window of one logged-in user, shown without the company and login windows.
struct Window : test::DispatchWindowFixture {
    // The window is opened in the constructor, so each test starts with the list already loaded.
    explicit Window(const DemoSite& site, const QString& code = QStringLiteral("DEMO"))
        : DispatchWindowFixture(site, code)
    {
        open();
    }

    RecipientList& list() { return form.session().recipients(); }
    RecipientGrid* grid() { return form.recipientGrid(); }
    // The cell is scrolled into view first, because the centre of an off-screen row's rect lies
    // outside the viewport and a click there would miss.
    QPoint cell(int row, int column)
    {
        grid()->scrollTo(grid()->model()->index(row, column));
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks the address column of the row, so the click acts as a plain row click.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, cell(row, 2));
    }
    void clickTitle(int column)
    {
        QHeaderView* header = grid()->horizontalHeader();
        // A point 5 pixels past the section's left edge, at half the header's height, lands inside
        // the title.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    QStringList names()
    {
        QStringList found;
        // Names are read in the list's current row order, which is what the sort checks compare.
        for (int row = 0; row < list().rowCount(); ++row)
            found << list().name(row);
        return found;
    }
    std::vector<int> allRows()
    {
        std::vector<int> rows;
        for (int row = 0; row < list().rowCount(); ++row)
            rows.push_back(row);
        return rows;
    }

    // Watches the grid's model from before the first load on: every load, sort and selection a test
    // makes is checked against the item-model contract that the view relies on.
    QAbstractItemModelTester modelTester{form.recipientGrid()->recipientModel(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// The texts a label had each time it was painted.
class PaintLog : public QObject {
public:
    explicit PaintLog(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    // A text is logged only when it differs from the previous entry, so repeated paints of one
    // text count once; returning false lets painting go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint &&
            (texts.isEmpty() || texts.last() != m_label->text()))
            texts << m_label->text();
        return false;
    }
    QStringList texts;

private:
    QLabel* m_label;
};

// Lists a menu's visible or hidden entries in order, with each separator written as "-".
QStringList captions(const QMenu* menu, bool visible)
{
    QStringList found;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible() == visible)
            found << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return found;
}

} // namespace

// The dispatch window driven offscreen; every message box is answered through the scripted operator.
class TestDispatchWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

private Q_SLOTS:
    // One demo site serves every test of this class; the address test puts back the row it
    // changes.
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void showingLaysOutTheWindowAndLoadsTheList()
    {
        Window w(*m_site);
        TForm1& form = w.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Quorvel [Demo Trading Sdn Bhd]"));
        // The form's width is pinned to the fixed client width, and the form offers minimize but
        // not maximize.
        QCOMPARE(form.width(), TForm1::clientWidth);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);

        QStringList titles;
        for (int c = 0; c < w.grid()->model()->columnCount(); ++c)
            titles << w.grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("Send To?"), QStringLiteral("Employee No"),
                                      QStringLiteral("Email Address"), QStringLiteral("Name")}));
        QVERIFY(w.grid()->horizontalHeader()->font().bold());
        QCOMPARE(w.grid()->toolTip(), QStringLiteral("Click the Title Button to sort the field"));
        // The address column is widest, then the name column, then the employee number.
        QVERIFY(w.grid()->columnWidth(2) > w.grid()->columnWidth(3));
        QVERIFY(w.grid()->columnWidth(3) > w.grid()->columnWidth(1));
        QVERIFY(w.grid()->rangeSelection());
        QVERIFY(w.list().rowCount() > 30);
        QCOMPARE(w.grid()->model()->rowCount(), w.list().rowCount());
        // The list starts sorted by employee number, so A-0001 is in the first row.
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), QStringLiteral("A-0001"));

        QCOMPARE(form.queryChooser()->currentData().toString(), QStringLiteral("ALL"));
        QCOMPARE(form.queryChooser()->count(), 4);
        QCOMPARE(form.selectButton()->text(), QStringLiteral("&Select"));
        QCOMPARE(form.tempFolderLabel()->fullText(),
                 QStringLiteral("Temp Folder : ") +
                     QDir(m_site->folder()).filePath(QStringLiteral("site/settings")));
        QCOMPARE(form.statusText(1), QStringLiteral("Ready to send"));
        QCOMPARE(form.statusText(2), QStringLiteral("Period: 202612E"));
        QCOMPARE(form.statusText(3), QStringLiteral("Server:N"));
        QCOMPARE(form.statusText(4), QString());
        // The progress bar has 50 steps and is empty before any run.
        QCOMPARE(form.progressBar()->maximum(), 50);
        QCOMPARE(form.progressBar()->value(), 0);

        // The progress window said what it was doing and went away again.
        QCOMPARE(w.progress.messageText(), QStringLiteral("Prepare to open tables....."));
        QCOMPARE(w.progress.windowTitle(), QStringLiteral("Progress Bar"));
        QVERIFY(!w.progress.isVisible());
        QCOMPARE(w.op.shown(), QStringList());
    }

    void theAdministratorMenuKeepsItsOrderAndItsHiddenEntries()
    {
        Window w(*m_site);
        const QMenu* menu = w.form.administratorMenu();
        QCOMPARE(menu->title(), QStringLiteral("&Administrator"));
        // Every entry has its Alt letter, and those that open a dialog say so with "...".
        QCOMPARE(captions(menu, true),
                 (QStringList{QStringLiteral("&Send"), QStringLiteral("&Mail Server Setting..."),
                              QStringLiteral("&Payslip Preview"), QStringLiteral("Send &History..."),
                              QStringLiteral("&Quorvel Password..."), QStringLiteral("&Edit Mail Message..."),
                              QStringLiteral("Edit Pass&word File Message..."),
                              QStringLiteral("Payslip &File Type..."), QStringLiteral("-"),
                              QStringLiteral("E&xit")}));
        QCOMPARE(captions(menu, false),
                 (QStringList{QStringLiteral("Mail Server &Account"), QStringLiteral("&Lotus Note"),
                              QStringLiteral("&Generate password for all employees"),
                              QStringLiteral("&Temporary Directory...")}));
        // Send1 is the action that holds the Send submenu.
        const QMenu* send = w.form.menuAction(QStringLiteral("Send1"))->menu();
        QCOMPARE(captions(send, true),
                 (QStringList{QStringLiteral("Payslip &Advice"), QStringLiteral("Payslip &Password"),
                              QStringLiteral("-"), QStringLiteral("Send to those &not yet sent"),
                              QStringLiteral("Send &test to...")}));
        QCOMPARE(captions(send, false), QStringList{QStringLiteral("E.&Leave Password")});
        // One letter opens one entry.
        for (const QMenu* each :
             {menu, send,
              static_cast<const QMenu*>(w.form.findChild<QMenu*>(QStringLiteral("PopupMenu1")))}) {
            QSet<QChar> letters;
            for (const QAction* action : each->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                // The first '&' marks the Alt letter; an '&' at the end with no letter after it
                // fails the check.
                const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
                QVERIFY2(amp >= 0 && amp + 1 < action->text().size(), qPrintable(action->text()));
                // Letters are compared in lower case, because Alt+A and Alt+a are the same key.
                const QChar letter = action->text().at(amp + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
                letters.insert(letter);
            }
        }
        QVERIFY(w.form.menuAction(QStringLiteral("Exit1"))->isEnabled());

        // Exit hides the window, and the close it runs writes the settings file.
        w.form.menuAction(QStringLiteral("Exit1"))->trigger();
        QVERIFY(!w.form.isVisible());
        QVERIFY(QFile::exists(w.form.session().settingsFilePath()));
    }

    // Only Ctrl+A and Ctrl+Q with no other modifier act: Ctrl+A selects every row and Ctrl+Q
    // empties the selection, while Escape leaves the window open.
    void onlyThePlainCtrlKeysSelectAndEmpty()
    {
        Window w(*m_site);
        QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.list().selection().empty());
        QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.list().selection().empty());
        QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.list().selection(), w.allRows());

        // The window sees the keys first, whichever control has the focus.
        QTest::keyClick(w.form.queryChooser(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.list().selection(), w.allRows());
        QTest::keyClick(w.form.queryChooser(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(w.list().selection().empty());
        QTest::keyClick(w.form.selectButton(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w.list().selection(), w.allRows());
        QVERIFY(w.form.isVisible());
        QTest::keyClick(w.grid(), Qt::Key_Escape);
        QVERIFY(w.form.isVisible());
    }

    void keysTheWindowDoesNotNameLeaveTheSelectionAlone_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Insert") << int(Qt::Key_Insert);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
    }

    // None of these keys changes the selection, reloads the list or closes the window, with or
    // without the keypad modifier.
    void keysTheWindowDoesNotNameLeaveTheSelectionAlone()
    {
        QFETCH(int, key);
        Window w(*m_site);
        w.click(2);
        const QStringList statement = w.list().statement();
        QSignalSpy reloads(&w.list(), &RecipientList::reloaded);
        // The grid takes the focus so that the keys reach it as a user's would.
        w.grid()->setFocus();
        QTest::keyClick(w.grid(), Qt::Key(key));
        QTest::keyClick(w.grid(), Qt::Key(key), Qt::KeypadModifier);
        QCOMPARE(w.list().selection(), std::vector<int>{2});
        QCOMPARE(reloads.size(), 0);
        QCOMPARE(w.list().statement(), statement);
        QVERIFY(w.form.isVisible());
        // "&Select" is no default button, not even once it has had the focus.
        QVERIFY(!w.form.selectButton()->isDefault());
        QVERIFY(!w.form.selectButton()->autoDefault());
    }

    // Shared rows for the layout tests, so each of them runs at both point sizes.
    void fontSizes_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("the window's own") << 8;
        QTest::newRow("large fonts") << 12;
    }

    void theStatusAndThePeriodReadWhole_data() { fontSizes_data(); }
    void theStatusAndThePeriodReadWhole()
    {
        QFETCH(int, pointSize);
        Window w(*m_site);
        w.form.setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
        const QString status = QStringLiteral("Sending To Employee(A-0000000012)");
        w.form.showStatus(1, status);
        // Lets the new font's layout settle before anything is measured.
        QApplication::processEvents();

        // Panel 1 with its closing ")" and the whole period with its cycle.
        for (const auto& [panel, text] :
             {std::pair{1, status}, std::pair{2, QStringLiteral("Period: 202612E")}}) {
            const auto* label = w.form.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            // The text's advance must fit in the label's contents rect, so nothing is elided; for
            // example, a text 120 pixels wide needs at least 120 pixels there.
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text),
                     qPrintable(QStringLiteral("panel %1 is %2 pixels wide for a text of %3")
                                    .arg(panel)
                                    .arg(label->contentsRect().width())
                                    .arg(label->fontMetrics().horizontalAdvance(text))));
        }
    }

    void theCheckColumnStaysInView_data() { fontSizes_data(); }
    void theCheckColumnStaysInView()
    {
        QFETCH(int, pointSize);
        Window w(*m_site);
        w.form.setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
        QApplication::processEvents();
        // The columns fit the grid: no sideways scrolling can take the "Send To?" column out of view,
        // neither now nor after a sort, and every title reads whole.
        RecipientGrid* grid = w.grid();
        QHeaderView* titles = grid->horizontalHeader();
        // Returns an empty string when everything fits, otherwise the first problem found, so the
        // same call both checks and explains.
        const auto columnsDoNotFit = [&]() -> QString {
            // Columns longer than the viewport would allow sideways scrolling.
            if (titles->length() > grid->viewport()->width())
                return QStringLiteral("%1 pixels of columns in %2")
                    .arg(titles->length())
                    .arg(grid->viewport()->width());
            // Column 0 must start at the viewport's left edge.
            if (titles->sectionViewportPosition(0) != 0)
                return QStringLiteral("the check column is scrolled to %1")
                    .arg(titles->sectionViewportPosition(0));
            for (int c = 0; c < titles->count(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                // Each title needs at least its text's advance in the header font.
                const int needed = QFontMetrics(titles->font()).horizontalAdvance(title);
                if (titles->sectionSize(c) < needed)
                    return QStringLiteral("\"%1\" gets %2 pixels of %3")
                        .arg(title)
                        .arg(titles->sectionSize(c))
                        .arg(needed);
            }
            return {};
        };
        QVERIFY2(columnsDoNotFit().isEmpty(), qPrintable(columnsDoNotFit()));
        // Scrolls as far right as allowed before sorting; when the columns fit, the maximum is 0
        // and the check column stays at 0.
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        w.clickTitle(3);
        QApplication::processEvents();
        QVERIFY2(columnsDoNotFit().isEmpty(), qPrintable(columnsDoNotFit()));
    }

    void cellsKeepOneLineAndTellTheirWholeTextWhenCut_data() { fontSizes_data(); }
    void cellsKeepOneLineAndTellTheirWholeTextWhenCut()
    {
        QFETCH(int, pointSize);
        // An address longer than the column's 40 characters on the first screen.
        data::Connection company;
        m_site->connectCompany(company);
        const auto setAddress = [&company](const QString& address) {
            data::Query update(company);
            update.setSql({QStringLiteral("update EMPLOYEE set EMAIL_AC_NO=:a where EMP_NO='A-0002'")});
            update.setParam(QStringLiteral("a"), address);
            update.execSql();
        };
        setAddress(QStringLiteral("dewi.zulkifli.binti.abdul.rahman.2@payroll-services.example.com"));
        // The scope guard puts the short address back even when a check fails, so later tests see
        // the demo data unchanged.
        const auto restore = qScopeGuard([&] { setAddress(QStringLiteral("dewi.zulkifli.2@example.com")); });
        Window w(*m_site);
        w.form.setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
        QApplication::processEvents();
        RecipientGrid* grid = w.grid();
        // Wrapped at its dots, an address shows "aisha.abdullah." and loses its domain.
        QVERIFY(!grid->wordWrap());
        const QFontMetrics metrics = grid->fontMetrics();
        // The number of whole rows on the first screen, from the viewport height divided by the
        // height of row 0.
        const int rowsOnScreen = grid->viewport()->height() / grid->rowHeight(0);
        QVERIFY(rowsOnScreen > 3);
        // Each address of the first screen reads whole, unless the name and the employee number have given
        // up all but their titles' width and still there is no room.
        const QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics titleMetrics(header->font());
        // A title's least width: its text, the cell padding and room for the sort indicator.
        const int titleExtra = 12 + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
                               2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // When both the name and the employee number are already down to their least width, a long
        // address may be cut.
        const bool othersGaveAll =
            grid->columnWidth(RecipientGrid::NameColumn) <=
                titleMetrics.horizontalAdvance(QStringLiteral("Name")) + titleExtra &&
            grid->columnWidth(RecipientGrid::EmpNoColumn) <=
                titleMetrics.horizontalAdvance(QStringLiteral("Employee No")) + titleExtra;
        for (int row = 0; row < rowsOnScreen; ++row) {
            const QString address = w.list().email(row);
            QVERIFY2(othersGaveAll ||
                         metrics.horizontalAdvance(address) < grid->columnWidth(RecipientGrid::AddressColumn),
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(address).arg(grid->columnWidth(2))));
        }
        // Row 0's address must fit in any case.
        QVERIFY(grid->columnWidth(RecipientGrid::AddressColumn) >
                metrics.horizontalAdvance(w.list().email(0)));

        // A cell that shows its whole text has no tooltip of its own (the grid's hint shows); one cut
        // short tells all of it.
        const auto tipAt = [&](int row, int column) {
            // Any tooltip left from an earlier call is hidden first, so isVisible reflects only
            // this event.
            QToolTip::hideText();
            const QModelIndex index = grid->model()->index(row, column);
            const QPoint at = grid->visualRect(index).center();
            // Sends a tooltip help event straight to the viewport at the cell's centre, as
            // hovering would.
            QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(0, RecipientGrid::AddressColumn), grid->toolTip());
        // Narrowing the name column to the width of one "W" forces row 0's name to be cut.
        grid->setColumnWidth(RecipientGrid::NameColumn, metrics.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(tipAt(0, RecipientGrid::NameColumn), w.list().name(0));
        grid->setColumnWidth(RecipientGrid::AddressColumn, metrics.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(tipAt(1, RecipientGrid::AddressColumn), w.list().email(1));
        QToolTip::hideText();
    }

    // Under the program's look the operator must see where the keys go: the query box, Select and the
    // grid's current cell each change clearly when they take the focus.
    void theFocusIsVisible_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Query") << QStringLiteral("query");
        QTest::newRow("Select") << QStringLiteral("select");
        QTest::newRow("grid cell") << QStringLiteral("grid");
    }
    void theFocusIsVisible()
    {
        QFETCH(QString, control);
        // ProgramLook applies the program's style for the length of the test.
        const quorvel::test::ProgramLook look;
        Window w(*m_site);
        // The window must be active for a focused control to paint as focused.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QWidget* target = control == QLatin1String("query")    ? static_cast<QWidget*>(w.form.queryChooser())
                          : control == QLatin1String("select") ? static_cast<QWidget*>(w.form.selectButton())
                                                               : static_cast<QWidget*>(w.grid());
        // The focus starts on another control, so the first grab shows the target without focus.
        QWidget* elsewhere = target == w.form.selectButton() ? static_cast<QWidget*>(w.form.queryChooser())
                                                             : static_cast<QWidget*>(w.form.selectButton());
        if (target == w.grid())
            w.grid()->setCurrentIndex(w.grid()->model()->index(0, 2));
        elsewhere->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage before = target->grab().toImage();
        target->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY(target->hasFocus());
        const QImage after = target->grab().toImage();
        QCOMPARE(after.size(), before.size());
        // A mark the eye finds: many pixels that change by far, not a shade of the same lilac.
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
                // A pixel counts when its red, green and blue differences add up to more than 200
                // out of 765; for example, white to black changes by 765.
                changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                               std::abs(a.blue() - b.blue()) >
                           200;
            }
        // The grid must change at least twice the address column's width in pixels; another
        // control must change at least as many pixels as it is wide.
        const int wanted = control == QLatin1String("grid") ? 2 * w.grid()->columnWidth(2) : after.width();
        QVERIFY2(changed >= wanted, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    }

    void theTitleShowsTheListsOrder()
    {
        Window w(*m_site);
        const QHeaderView* titles = w.grid()->horizontalHeader();
        QVERIFY(titles->isSortIndicatorShown());
        QCOMPARE(titles->sortIndicatorSection(), 1);
        QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
        // Clicking the Name title moves the indicator to column 3.
        w.clickTitle(3);
        QCOMPARE(titles->sortIndicatorSection(), 3);
        // Always ascending: a second click sorts the same way again.
        w.clickTitle(3);
        QCOMPARE(titles->sortIndicatorSection(), 3);
        QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
        // The "Send To?" title does not sort.
        w.clickTitle(0);
        QCOMPARE(titles->sortIndicatorSection(), 3);
        w.clickTitle(2);
        QCOMPARE(titles->sortIndicatorSection(), 2);
        // After Select the indicator shows column 3, not column 2, which was clicked last.
        w.form.Button1Click();
        QCOMPARE(titles->sortIndicatorSection(), 3);
    }

    void clicksToggleAndShiftClicksAddARange()
    {
        Window w(*m_site);
        // A second click on the same row unticks it, so only row 5 remains after the third click.
        w.click(3);
        w.click(3);
        w.click(5);
        QCOMPARE(w.list().selection(), std::vector<int>{5});
        // The range runs from the row clicked last.
        w.click(8, Qt::ShiftModifier);
        QCOMPARE(w.list().selection(), (std::vector<int>{5, 6, 7, 8}));
        // Rows already selected are not added twice, and the new rows follow the old ones in
        // ascending order.
        w.click(2, Qt::ShiftModifier);
        QCOMPARE(w.list().selection(), (std::vector<int>{5, 6, 7, 8, 2, 3, 4}));

        const QAbstractItemModel* model = w.grid()->model();
        QCOMPARE(model->index(6, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // Selected rows have a yellow background and black text in the data columns; unselected
        // rows have no background of their own, and the check column uses the button face in both
        // cases.
        QCOMPARE(model->index(6, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        QCOMPARE(model->index(6, 3).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        QVERIFY(!model->index(1, 3).data(Qt::BackgroundRole).isValid());
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        QCOMPARE(model->index(6, 0).data(Qt::BackgroundRole).value<QBrush>().color(), buttonFace);
        QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), buttonFace);
    }

    void titleClicksSortExceptTheCheckBoxTitle()
    {
        Window w(*m_site);
        const int everyone = w.list().rowCount();
        QSignalSpy reloads(&w.list(), &RecipientList::reloaded);
        // Ctrl+A selects everything, then a click on the check-box title clears the selection
        // without a reload.
        QTest::keyClick(w.grid(), Qt::Key_A, Qt::ControlModifier);
        w.clickTitle(0);
        QVERIFY(w.list().selection().empty());
        QCOMPARE(reloads.size(), 0);

        w.click(2);
        // A click on row 2 and then on the Name title reloads the list once, drops the selection
        // and keeps every row.
        w.clickTitle(3);
        QCOMPARE(reloads.size(), 1);
        QVERIFY(w.list().selection().empty());
        QCOMPARE(w.list().rowCount(), everyone);
        QStringList sorted = w.names();
        // QStringList::sort is case sensitive, so the list's order must match a case-sensitive
        // sort.
        sorted.sort();
        QCOMPARE(w.names(), sorted);
        QCOMPARE(w.op.shown(), QStringList());
    }

    void selectAppliesTheChosenQueryAndATitleDropsIt()
    {
        Window w(*m_site);
        const int everyone = w.list().rowCount();
        QComboBox* chooser = w.form.queryChooser();
        // Each item carries its query code as its data.
        const int hq = chooser->findData(QStringLiteral("HQ"));
        // The chooser tells what each query selects.
        QCOMPARE(chooser->itemText(hq), QStringLiteral("HQ: Head office (ACC, HR) hired since 15/03/2015"));
        chooser->setCurrentIndex(hq);
        // setCurrentIndex does not emit activated, and the window acts on activated, so the signal
        // is emitted by hand.
        Q_EMIT chooser->activated(hq);
        QCOMPARE(w.form.session().chosenQuery(), QStringLiteral("HQ"));
        QTest::mouseClick(w.form.selectButton(), Qt::LeftButton);
        QVERIFY(w.list().rowCount() > 0 && w.list().rowCount() < everyone);
        // Select ticks every row it loads.
        QCOMPARE(w.list().selection(), w.allRows());
        QCOMPARE(w.grid()->model()->rowCount(), w.list().rowCount());

        // A title click reloads the whole list, dropping the query.
        w.clickTitle(3);
        QCOMPARE(w.list().rowCount(), everyone);
        QVERIFY(w.list().selection().empty());
        QCOMPARE(w.op.shown(), QStringList());
    }

    void aRefusedSelectIsReportedWithItsStatement()
    {
        // On the NOPDF company the Select is refused; the error is reported once and the grid is
        // left empty.
        Window w(*m_site, QStringLiteral("NOPDF"));
        QTest::mouseClick(w.form.selectButton(), Qt::LeftButton);
        const QStringList shown = w.op.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("error: ")) && shown.first().contains(QChar(0x03F5)),
                 qPrintable(shown.first()));
        QCOMPARE(w.grid()->model()->rowCount(), 0);
    }

    void thePopUpMenuOpensBesideTheClickAndSelectsLikeCtrlA()
    {
        Window w(*m_site);
        const QPoint at = w.cell(1, 2);
        QTest::mouseClick(w.grid()->viewport(), Qt::RightButton, {}, at);
        QMenu* popup = w.form.popupMenu();
        // The menu may only appear once events run, so QTRY waits for it.
        QTRY_VERIFY(popup->isVisible());
        const QPoint inGrid = w.grid()->viewport()->mapTo(w.grid(), at);
        // The popup opens 20 pixels right of and below the click, measured from the frame's
        // top-left corner; for example, a click at (100, 50) in a window at (10, 10) gives (130,
        // 80).
        QCOMPARE(w.form.lastPopupPosition(), w.form.frameGeometry().topLeft() + inGrid + QPoint(20, 20));
        QVERIFY(w.list().selection().empty());
        // The menu is closed first so that its actions can be triggered directly.
        popup->close();

        popup->actions().at(0)->trigger();
        QCOMPARE(popup->actions().at(0)->text(), QStringLiteral("Select &All"));
        QCOMPARE(w.list().selection(), w.allRows());
        popup->actions().at(1)->trigger();
        QCOMPARE(popup->actions().at(1)->text(), QStringLiteral("&Unselect All"));
        QVERIFY(w.list().selection().empty());
    }

    void theProgressWindowIsDrawnBeforeTheLoadBlocks()
    {
        ScriptedOperator op;
        // TFormMsg is tested on its own, without the dispatch window.
        TFormMsg progress(op);
        auto* text = progress.findChild<QLabel*>(QStringLiteral("StaticText1"));
        QVERIFY(text);
        PaintLog painted(text);
        // Nothing runs the event loop between this and the end of the load.
        progress.ShowProgressMessage(3, QStringLiteral("Prepare to open tables....."));
        // The window is exposed and its label has painted the message as soon as the call returns,
        // with no processEvents in between.
        QVERIFY(progress.windowHandle() && progress.windowHandle()->isExposed());
        QCOMPARE(painted.texts, QStringList{QStringLiteral("Prepare to open tables.....")});
        progress.CloseProgressMessage();
        QVERIFY(!progress.isVisible());
    }

    void escapeInTheProgressWindowAsksBeforeRequestingAStop()
    {
        ScriptedOperator op;
        TFormMsg progress(op);
        progress.ShowProgressMessage(7, QStringLiteral("Prepare to sort tables....."));
        QCOMPARE(progress.progressBar()->maximum(), 7);
        QCOMPARE(progress.size(), QSize(TFormMsg::clientWidth, TFormMsg::clientHeight));
        // The termination flag is static and shared, so it is cleared before the test and again
        // after it.
        TFormMsg::setTerminationRequested(false);
        // The first Escape is answered No, so there is no stop and the window stays; the second is
        // answered Yes and sets the flag.
        op.answerNext(false);
        QTest::keyClick(&progress, Qt::Key_Escape);
        QVERIFY(!TFormMsg::terminationRequested());
        QVERIFY(progress.isVisible());
        op.answerNext(true);
        QTest::keyClick(&progress, Qt::Key_Escape);
        QVERIFY(TFormMsg::terminationRequested());
        QCOMPARE(op.shown(), (QStringList{QStringLiteral("ask: Terminate processing ?"),
                                          QStringLiteral("ask: Terminate processing ?")}));
        progress.CloseProgressMessage();
        QVERIFY(!progress.isVisible());
        TFormMsg::setTerminationRequested(false);
    }

    void aStoredPayslipIsFetchedWhenNeeded()
    {
        Window w(*m_site);
        // Row 0 of DEMO has a stored PDF, fetched only when asked for.
        const QByteArray document = w.list().storedPayslip(0);
        QVERIFY2(document.startsWith("%PDF"), document.left(16).constData());
        // A second window, on the NOPDF company, opened alongside the first; its stored payslip
        // comes back as empty bytes.
        Window plain(*m_site, QStringLiteral("NOPDF"));
        QCOMPARE(plain.list().storedPayslip(0), QByteArray());
    }
};

QTEST_MAIN(TestDispatchWindow)
#include "tst_DispatchWindow.moc"
