/*
 * Drives TForm2, the Change Password dialog, offscreen over the dispatch window of a demo site
 * that is built anew for each test function. Window opens the dispatch form and reads or writes
 * single EMPLOYEE fields through a separate Table, so the checks bypass the window's caches.
 * Dialog builds EmployeeListScope before TForm2 and attaches a QAbstractItemModelTester to the
 * form's model. ScriptedOperator collects what the code shows the operator, and successful
 * commands are expected to show nothing. Commands that open a modal window are examined through
 * whenModalOpens, which queues a check to run once the modal loop is turning.
 */
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "data/Table.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/ui/TForm1.h"
#include "passwords/ui/EmployeeListScope.h"
#include "passwords/ui/EmployeePasswordModel.h"
#include "passwords/ui/TForm2.h"
#include "passwords/ui/TFormPasswordPreview.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "support/ui/DispatchWindowFixture.h"
#include "widgets/TFormMsg.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace quorvel;
using namespace quorvel::passwords::ui;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// The dispatch window of ADMIN for 202612/E, shown, as the Change Password dialog finds it.
struct Window : test::DispatchWindowFixture {
    explicit Window(const DemoSite& site, const QString& code = QStringLiteral("DEMO"))
        : DispatchWindowFixture(site, code)
    {
        // takeShown discards the messages shown while opening, so each test starts with an empty
        // operator log.
        open(QStringLiteral("Demo Trading Sdn Bhd"));
        op.takeShown();
    }

    // Both return references into the form's own session, so tests see every change the dialog
    // makes.
    dispatch::DispatchSession& dispatch() { return form.session(); }
    dispatch::RecipientList& list() { return dispatch().recipients(); }

    // A field of one employee, read past every cache of the window.
    QString field(const QString& empNo, const QString& name)
    {
        // A fresh table is opened on each call and indexed by EMP_NO, so findKey looks up by
        // employee number. A missing employee gives a marker text instead of failing here.
        data::Table table(session.connection(), QStringLiteral("EMPLOYEE"));
        table.setIndexFieldNames(QStringLiteral("EMP_NO"));
        table.open();
        if (!table.findKey({empNo}))
            return QStringLiteral("<missing %1>").arg(empNo);
        return table.asString(name);
    }
    // A failed QVERIFY here returns from this helper only, but QtTest still records the failure
    // against the running test.
    void setField(const QString& empNo, const QString& name, const QVariant& value)
    {
        data::Table table(session.connection(), QStringLiteral("EMPLOYEE"));
        table.setIndexFieldNames(QStringLiteral("EMP_NO"));
        table.open();
        QVERIFY(table.findKey({empNo}));
        table.edit();
        table.setValue(name, value);
        table.post();
    }
};

// The dialog as the menu command opens it, without the modal loop.
struct Dialog {
    // Members are built in declaration order: the scope first, then the form, then the model
    // tester. The form is given the window's dispatch session and operator and is parented to the
    // dispatch form.
    explicit Dialog(Window& w) : scope(w.dispatch()), form(w.dispatch(), w.op, &w.form) {}

    EmployeePasswordModel& model() { return *form.model(); }
    // Collects the display text of one column from top to bottom.
    QStringList column(int column)
    {
        QStringList found;
        for (int row = 0; row < model().rowCount(); ++row)
            found << model().index(row, column).data().toString();
        return found;
    }
    int rowOf(const QString& empNo) { return model().rowOf(empNo); }
    void tick(const QString& empNo)
    {
        const int row = rowOf(empNo);
        QVERIFY2(row >= 0, qPrintable(empNo));
        // Ticks through setData with the check-state role, the same path a click on the check box
        // takes.
        QVERIFY(model().setData(model().index(row, EmployeePasswordModel::SelectedColumn), Qt::Checked,
                                Qt::CheckStateRole));
    }
    void choose(const QString& code)
    {
        QComboBox* chooser = form.queryChooser();
        const int index = chooser->findData(code);
        QVERIFY2(index >= 0, qPrintable(code));
        chooser->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction,
        // so it is emitted by hand for the form to react as to a user's choice.
        Q_EMIT chooser->activated(index);
    }

    EmployeeListScope scope;
    TForm2 form;
    // Every reload, tick and edit a test makes is checked against the item-model contract.
    QAbstractItemModelTester modelTester{form.model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// Runs a check on the modal window that the next command opens, then closes it.
template <typename Check> void whenModalOpens(Check check)
{
    // A zero-delay timer fires once the event loop turns, which happens inside the modal loop the
    // next command starts. The check may receive null if nothing modal opened. Closing the window
    // ends that loop, so the command returns.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        check(modal);
        if (modal)
            modal->close();
    });
}

} // namespace

// The Change Password dialog driven offscreen on the dispatch window of a fresh demo installation.
class TestTForm2 : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

private Q_SLOTS:
    // A new site per test function, so writes made by one test never reach the next.
    void init() { m_site = std::make_unique<DemoSite>(); }
    void cleanup() { m_site.reset(); }

    void showsTheRecipientsInNameOrder()
    {
        Window w(*m_site);
        // Paid last in November: left out although the recipient list holds the employee.
        w.setField(QStringLiteral("A-0010"), QStringLiteral("LAST_PAYMENT_DATE"), QDate(2026, 11, 30));
        Dialog d(w);
        TForm2& form = d.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Change Password"));
        // The dialog's size equals the class's client-area constants.
        QCOMPARE(form.size(), QSize(TForm2::clientWidth, TForm2::clientHeight));
        QStringList titles;
        for (int c = 0; c < EmployeePasswordModel::ColumnCount; ++c)
            titles << d.model().headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("Selected"), QStringLiteral("EMP_NO"),
                                      QStringLiteral("EMP_NAME"), QStringLiteral("E_PASS")}));
        // The column headers use a bold font.
        QVERIFY(form.grid()->horizontalHeader()->font().bold());
        // The name column is wider than the password column.
        QVERIFY(form.grid()->columnWidth(2) > form.grid()->columnWidth(3));
        QCOMPARE(form.queryChooser()->currentData().toString(), QStringLiteral("ALL"));
        QVERIFY(!form.nricBox()->isChecked() && !form.generateBox()->isChecked() &&
                !form.message1Box()->isChecked());
        // The Report button is the default one, so Enter runs the report.
        QVERIFY(form.reportButton()->isDefault());

        // Everyone in the recipient list (no A-0003 without e-mail, no A-0006 of the other cycle) but
        // the one paid last before the period, by name.
        const QStringList empNos = d.column(EmployeePasswordModel::EmpNoColumn);
        // Exactly one row fewer than the recipient list, the row for A-0010.
        QCOMPARE(empNos.size(), w.list().rowCount() - 1);
        QVERIFY(!empNos.contains(QStringLiteral("A-0010")));
        QVERIFY(!empNos.contains(QStringLiteral("A-0003")));
        QVERIFY(!empNos.contains(QStringLiteral("A-0006")));
        QVERIFY(empNos.contains(QStringLiteral("A-0001")));
        const QStringList names = d.column(EmployeePasswordModel::EmpNameColumn);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        // The names must equal a copy sorted by plain string comparison.
        QCOMPARE(names, sorted);
        const int row = d.rowOf(QStringLiteral("A-0002"));
        QCOMPARE(d.model().password(row), w.field(QStringLiteral("A-0002"), QStringLiteral("E_PASS")));

        // Only the check box and the password can be edited.
        const auto flags = [&](int column) { return d.model().flags(d.model().index(row, column)); };
        QVERIFY(flags(EmployeePasswordModel::SelectedColumn) & Qt::ItemIsUserCheckable);
        QVERIFY(flags(EmployeePasswordModel::PasswordColumn) & Qt::ItemIsEditable);
        QVERIFY(!(flags(EmployeePasswordModel::EmpNoColumn) & Qt::ItemIsEditable));
        QVERIFY(!(flags(EmployeePasswordModel::EmpNameColumn) & Qt::ItemIsEditable));
    }

    // The password column shows every password whole, however wide its characters are; an identity card
    // number of 14 digits used to be cut off.
    void passwordsAreShownWhole_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("identity card number") << QStringLiteral("880214-10-5123");
        QTest::newRow("16 wide letters") << QStringLiteral("WMWMWMWMWMWMWMWM");
    }
    void passwordsAreShownWhole()
    {
        QFETCH(QString, password);
        Window w(*m_site);
        w.setField(QStringLiteral("A-0002"), QStringLiteral("E_PASS"), password);
        Dialog d(w);
        d.form.show();
        QTableView* grid = d.form.grid();
        const int row = d.rowOf(QStringLiteral("A-0002"));
        QCOMPARE(d.model().password(row), password);
        // The item view's text margin on each side of a cell, as its delegate draws it.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        QVERIFY2(grid->columnWidth(EmployeePasswordModel::PasswordColumn) >=
                     grid->fontMetrics().horizontalAdvance(password) + 2 * margin,
                 qPrintable(QStringLiteral("column %1 px, text %2 px")
                                .arg(grid->columnWidth(EmployeePasswordModel::PasswordColumn))
                                .arg(grid->fontMetrics().horizontalAdvance(password))));
        // Within the view: the password column is the last, and the view's edge used to cut it off.
        int rowWidth = grid->verticalHeader()->width();
        for (int column = 0; column < EmployeePasswordModel::ColumnCount; ++column)
            rowWidth += grid->columnWidth(column);
        QVERIFY2(rowWidth <= grid->viewport()->width() + grid->verticalHeader()->width(),
                 qPrintable(QStringLiteral("row %1 px: %2 %3 %4 %5 + header %6, viewport %7")
                                .arg(rowWidth)
                                .arg(grid->columnWidth(0))
                                .arg(grid->columnWidth(1))
                                .arg(grid->columnWidth(2))
                                .arg(grid->columnWidth(3))
                                .arg(grid->verticalHeader()->width())
                                .arg(grid->viewport()->width())));
    }

    void tickedRowsAreYellowAndTheCheckBoxColumnButtonFace()
    {
        Window w(*m_site);
        Dialog d(w);
        d.tick(QStringLiteral("A-0001"));
        const int ticked = d.rowOf(QStringLiteral("A-0001"));
        const int plain = d.rowOf(QStringLiteral("A-0002"));
        const auto background = [&](int row, int column) {
            return d.model().index(row, column).data(Qt::BackgroundRole);
        };
        // A ticked row gets a yellow background with black text in its data cells.
        QCOMPARE(background(ticked, EmployeePasswordModel::EmpNameColumn).value<QBrush>().color(),
                 QColor(Qt::yellow));
        QCOMPARE(d.model().index(ticked, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::black));
        // The check-box column keeps the palette's button colour whether the row is ticked or not.
        QCOMPARE(background(ticked, EmployeePasswordModel::SelectedColumn).value<QBrush>().color(),
                 QApplication::palette().color(QPalette::Button));
        QCOMPARE(background(plain, EmployeePasswordModel::SelectedColumn).value<QBrush>().color(),
                 QApplication::palette().color(QPalette::Button));
        // An unticked row's data cells carry no background at all, so the view's default applies.
        QVERIFY(!background(plain, EmployeePasswordModel::EmpNameColumn).isValid());

        // Clicking the check box again takes the row out; each employee is in the list at most once.
        d.tick(QStringLiteral("A-0001"));
        // Setting Checked a second time leaves a single entry, not two.
        QCOMPARE(d.model().selection(), QStringList{QStringLiteral("A-0001")});
        // Column 0 is the check-box column; Unchecked removes the employee from the selection.
        QVERIFY(d.model().setData(d.model().index(ticked, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(d.model().selection().isEmpty());
    }

    void selectNarrowsTheListAndTicksEveryRow()
    {
        Window w(*m_site);
        Dialog d(w);
        const int everyone = d.model().rowCount();
        d.choose(QStringLiteral("TERM"));
        // Choosing a code updates the dispatch session's chosen query at once, before Select is
        // pressed.
        QCOMPARE(w.dispatch().chosenQuery(), QStringLiteral("TERM"));
        QTest::mouseClick(d.form.selectButton(), Qt::LeftButton);
        // A successful Select shows the operator nothing.
        QCOMPARE(w.op.shown(), QStringList());
        QCOMPARE(d.column(EmployeePasswordModel::EmpNameColumn),
                 QStringList{w.field(QStringLiteral("A-0007"), QStringLiteral("EMP_NAME"))});
        QCOMPARE(d.model().selection(), QStringList{QStringLiteral("A-0007")});
        // The dispatch window shows the same narrowed list, nothing in it queued for mailing.
        QCOMPARE(w.list().rowCount(), 1);
        // Ticks in the dialog are not queued for mailing in the dispatch recipient list.
        QVERIFY(w.list().selection().empty());

        // "ALL" adds no condition of its own: everyone is back, every row ticked.
        d.choose(QStringLiteral("ALL"));
        // Called directly, this does the same as the Select click above: it loads the chosen query
        // and ticks every row.
        d.form.Button1Click();
        QCOMPARE(d.model().rowCount(), everyone);
        QCOMPARE(d.model().selection().size(), everyone);
        // The last row is ticked as well, so its name cell is yellow.
        QCOMPARE(d.model().index(everyone - 1, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(Qt::yellow));
    }

    void selectRefusedShowsTheStatementAndEmptiesTheList()
    {
        // Under this company code the dialog still lists rows on opening, but Select fails.
        Window w(*m_site, QStringLiteral("NOPDF"));
        w.op.takeShown();
        Dialog d(w);
        QVERIFY(d.model().rowCount() > 0);
        d.form.Button1Click();
        const QStringList shown = w.op.takeShown();
        // The failed Select shows exactly one error, which quotes the statement, and leaves the
        // list and the selection empty.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("error: ")), qPrintable(shown.first()));
        QVERIFY(shown.first().contains(QChar(0x03F5) + QStringLiteral("select emp_name,employee.emp_no")));
        QCOMPARE(d.model().rowCount(), 0);
        QVERIFY(d.model().selection().isEmpty());
    }

    void resetBoxesAreExclusive()
    {
        Window w(*m_site);
        Dialog d(w);
        QCheckBox* nric = d.form.nricBox();
        QCheckBox* generate = d.form.generateBox();
        QCheckBox* message1 = d.form.message1Box();
        // The Message 1 box stays independent of the other two.
        message1->setChecked(true);
        // The identity-card and generate boxes exclude each other: ticking one unticks the other.
        nric->click();
        QVERIFY(nric->isChecked() && !generate->isChecked());
        generate->click();
        QVERIFY(generate->isChecked() && !nric->isChecked());
        nric->click();
        QVERIFY(nric->isChecked() && !generate->isChecked());
        // Unticking one leaves the other as it was.
        nric->click();
        QVERIFY(!nric->isChecked() && !generate->isChecked());
        QVERIFY(message1->isChecked());
    }

    void resetWritesTheTickedRows_data()
    {
        // The columns say which boxes the test clicks; no row clicks both identity card and
        // generate, since each would untick the other.
        QTest::addColumn<bool>("identityCard");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("message1");
        QTest::newRow("identity card") << true << false << false;
        QTest::newRow("identity card into Message 1") << true << false << true;
        QTest::newRow("generated into Message 1") << false << true << true;
        QTest::newRow("Message 1 only") << false << false << true;
    }

    void resetWritesTheTickedRows()
    {
        QFETCH(bool, identityCard);
        QFETCH(bool, generate);
        QFETCH(bool, message1);
        Window w(*m_site);
        // Two employees are ticked and one is left alone; the untouched one's fields must not
        // change.
        const QStringList chosen{QStringLiteral("A-0002"), QStringLiteral("A-0011")};
        const QString bystander = QStringLiteral("A-0012");
        QMap<QString, QString> oldPassword;
        for (const QString& empNo : chosen + QStringList{bystander})
            oldPassword[empNo] = w.field(empNo, QStringLiteral("E_PASS"));

        Dialog d(w);
        for (const QString& empNo : chosen)
            d.tick(empNo);
        if (identityCard)
            d.form.nricBox()->click();
        if (generate)
            d.form.generateBox()->click();
        if (message1)
            d.form.message1Box()->click();
        // Reset writes the ticked rows and then clears the ticks.
        QTest::mouseClick(d.form.resetButton(), Qt::LeftButton);

        QCOMPARE(w.op.shown(), QStringList());
        QVERIFY(d.model().selection().isEmpty());
        QStringList generated;
        for (const QString& empNo : chosen) {
            const QString password = w.field(empNo, QStringLiteral("E_PASS"));
            // With identity card, the password becomes NEW_IC; with generate, a new 8-character
            // value different from the old one; with neither, the password is unchanged. MESSAGE1
            // receives the password only when Message 1 is ticked and is otherwise empty.
            if (identityCard)
                QCOMPARE(password, w.field(empNo, QStringLiteral("NEW_IC")));
            else if (generate)
                QVERIFY(password != oldPassword[empNo] && password.size() == 8);
            else
                QCOMPARE(password, oldPassword[empNo]);
            QCOMPARE(w.field(empNo, QStringLiteral("MESSAGE1")), message1 ? password : QString());
            // The grid shows what was written.
            QCOMPARE(d.model().password(d.rowOf(empNo)), password);
            generated << password;
        }
        if (generate)
            QVERIFY(generated[0] != generated[1]);
        QCOMPARE(w.field(bystander, QStringLiteral("E_PASS")), oldPassword[bystander]);
        QCOMPARE(w.field(bystander, QStringLiteral("MESSAGE1")), QString());
    }

    // Told, never refused: the dialog counts the identity-card passwords of the ticked rows, or of the
    // whole list when none is ticked.
    void identityCardPasswordsAreCounted()
    {
        Window w(*m_site);
        Dialog d(w);
        QCOMPARE(d.form.identityCardNote()->text(), QString()); // the demo's passwords are generated
        const int listed = d.model().rowCount();
        d.tick(QStringLiteral("A-0002"));
        d.tick(QStringLiteral("A-0011"));
        d.form.nricBox()->click();
        QTest::mouseClick(d.form.resetButton(), Qt::LeftButton);
        const QString guessable =
            QStringLiteral(" employee(s) have their identity-card number as password: easy to guess.");
        // Reset cleared the ticks, so the count runs over the whole list: the two employees just
        // reset out of every row listed.
        QCOMPARE(d.form.identityCardNote()->text(), QStringLiteral("2 of %1 listed").arg(listed) + guessable);
        d.tick(QStringLiteral("A-0002"));
        d.tick(QStringLiteral("A-0012"));
        // With rows ticked, only those are counted: A-0002 has its identity-card number, A-0012
        // does not, giving 1 of 2.
        QCOMPARE(d.form.identityCardNote()->text(), QStringLiteral("1 of 2 ticked") + guessable);
    }

    void resetShowsItIsWorking()
    {
        Window w(*m_site);
        Dialog d(w);
        d.tick(QStringLiteral("A-0002"));
        d.tick(QStringLiteral("A-0011"));
        d.form.nricBox()->click();
        // What the operator would see while the reset runs, looked at from the event loop it keeps going.
        bool looked = false;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        bool resetEnabled = true;
        QString progressText;
        // pressed fires before the click starts the reset, and the zero-delay timer it queues can
        // only run while the reset keeps the event loop going. The lambda therefore records the
        // window as it looks during the reset.
        connect(d.form.resetButton(), &QPushButton::pressed, this, [&] {
            QTimer::singleShot(0, [&] {
                looked = true;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* progress = qobject_cast<QProgressDialog*>(window);
                        progress && progress->isVisible())
                        progressText = progress->labelText();
                cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                        : Qt::ArrowCursor;
                resetEnabled = d.form.resetButton()->isEnabled();
            });
        });
        QTest::mouseClick(d.form.resetButton(), Qt::LeftButton);

        // looked becomes true only if the reset processed events while it ran.
        QVERIFY(looked);
        QCOMPARE(cursor, Qt::WaitCursor);
        QVERIFY(!resetEnabled);
        // A window that counts, with Cancel: "Resetting passwords..." until the first batch is done.
        QVERIFY2(progressText.startsWith(QLatin1String("Resetting passwords")), qPrintable(progressText));
        // Afterwards the cursor is restored, the button is enabled again, and the reset has been
        // written.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(d.form.resetButton()->isEnabled());
        QCOMPARE(w.field(QStringLiteral("A-0011"), QStringLiteral("E_PASS")),
                 w.field(QStringLiteral("A-0011"), QStringLiteral("NEW_IC")));
    }

    void typedPasswordIsWrittenWhenTheRowIsLeft()
    {
        Window w(*m_site);
        Dialog d(w);
        QTableView* grid = d.form.grid();
        const int row = d.rowOf(QStringLiteral("A-0002"));
        const QModelIndex cell = d.model().index(row, EmployeePasswordModel::PasswordColumn);
        grid->setCurrentIndex(cell);
        // With the cell current, the typed value is held as a pending edit and not yet written to
        // the table.
        QVERIFY(d.model().setData(cell, QStringLiteral("typed-2")));
        QVERIFY(d.form.hasPendingEdit());
        QVERIFY(w.field(QStringLiteral("A-0002"), QStringLiteral("E_PASS")) != QStringLiteral("typed-2"));
        // Moving to another row writes the pending edit: row 1 if A-0002 is in row 0, otherwise
        // row 0.
        grid->setCurrentIndex(d.model().index(row == 0 ? 1 : 0, EmployeePasswordModel::PasswordColumn));
        QVERIFY(!d.form.hasPendingEdit());
        QCOMPARE(w.field(QStringLiteral("A-0002"), QStringLiteral("E_PASS")), QStringLiteral("typed-2"));

        // A text longer than the field is refused, and the cell keeps its value.
        const QModelIndex other = d.model().index(d.rowOf(QStringLiteral("A-0011")), 3);
        // The text is 17 characters long; setData refuses it and the operator gets an error.
        QVERIFY(!d.model().setData(other, QStringLiteral("seventeen-chars-x")));
        QVERIFY(w.op.takeShown().join(QString()).startsWith(QStringLiteral("error: ")));
        QCOMPARE(other.data().toString(), w.field(QStringLiteral("A-0011"), QStringLiteral("E_PASS")));
    }

    // Through the menu command: a password still being typed is written on closing, and the employee
    // table is back in number order and unfiltered afterwards, also after a Select narrowed it.
    void closingWritesTheTypedPasswordAndRestoresTheEmployeeTable()
    {
        Window w(*m_site);
        // A reference to the session's employee table, examined both while the dialog is open and
        // after it closes.
        data::Table& employees = w.dispatch().employees();
        int shownRows = -1;
        whenModalOpens([&](QWidget* modal) {
            auto* form = qobject_cast<TForm2*>(modal);
            QVERIFY(form);
            // While the dialog is open, the table is indexed by EMP_NAME and filtered.
            QCOMPARE(employees.indexFields(), QStringList{QStringLiteral("EMP_NAME")});
            QVERIFY(employees.isFiltered());
            form->queryChooser()->setCurrentIndex(form->queryChooser()->findData(QStringLiteral("TERM")));
            Q_EMIT form->queryChooser()->activated(form->queryChooser()->currentIndex());
            // Select after choosing TERM narrows the list to A-0007; a password is then typed into
            // row 0 and left pending, to be written when the dialog closes.
            form->Button1Click();
            shownRows = form->model()->rowCount();
            const QModelIndex cell = form->model()->index(0, EmployeePasswordModel::PasswordColumn);
            form->grid()->setCurrentIndex(cell);
            QVERIFY(form->model()->setData(cell, QStringLiteral("on-close")));
        });
        // The menu command runs the dialog modally and returns once whenModalOpens has closed it.
        w.form.menuAction(QStringLiteral("MailPassword1"))->trigger();

        QCOMPARE(shownRows, 1);
        QCOMPARE(w.field(QStringLiteral("A-0007"), QStringLiteral("E_PASS")), QStringLiteral("on-close"));
        QCOMPARE(employees.indexFields(), QStringList{QStringLiteral("EMP_NO")});
        QVERIFY(!employees.isFiltered());
        int count = 0;
        QString previous;
        // The walk needs strictly ascending EMP_NO values and reaches all 40 employees, so neither
        // the name index nor a filter remains.
        for (employees.first(); !employees.eof(); employees.next(), ++count) {
            QVERIFY(employees.asString(QStringLiteral("EMP_NO")) > previous);
            previous = employees.asString(QStringLiteral("EMP_NO"));
        }
        QCOMPARE(count, 40);
        // The window's chooser shows the query the dialog left chosen.
        QCOMPARE(w.form.queryChooser()->currentData().toString(), QStringLiteral("TERM"));
        QCOMPARE(w.op.shown(), QStringList());
    }

    void employeeTableIsRestoredWhenTheDialogCannotReadIt()
    {
        Window w(*m_site);
        data::Table& employees = w.dispatch().employees();
        // With the table closed the dialog cannot read it: it opens with no rows and shows one
        // error, and the table is still restored afterwards.
        employees.close();
        int shownRows = -1;
        whenModalOpens([&shownRows](QWidget* modal) {
            if (auto* form = qobject_cast<TForm2*>(modal))
                shownRows = form->model()->rowCount();
        });
        w.form.menuAction(QStringLiteral("MailPassword1"))->trigger();
        QCOMPARE(shownRows, 0);
        const QStringList shown = w.op.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("error: ")), qPrintable(shown.first()));
        QCOMPARE(employees.indexFields(), QStringList{QStringLiteral("EMP_NO")});
        QVERIFY(!employees.isFiltered());
    }

    void reportShowsTheChosenQuerysPasswords()
    {
        Window w(*m_site);
        Dialog d(w);
        QList<passwords::PasswordReportContent> shown;
        // The viewer callback collects the content instead of opening the preview window, so no
        // modal loop starts.
        d.form.setReportViewer(
            [&shown](const passwords::PasswordReportContent& content) { shown << content; });
        d.choose(QStringLiteral("TERM"));
        QTest::mouseClick(d.form.reportButton(), Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].companyName, QStringLiteral("Demo Trading Sdn Bhd"));
        QCOMPARE(shown[0].queryDescription, QStringLiteral("Leaving this month"));
        QCOMPARE(shown[0].rows.size(), 1);
        QCOMPARE(shown[0].rows[0].empNo, QStringLiteral("A-0007"));
        QCOMPARE(shown[0].rows[0].password, w.field(QStringLiteral("A-0007"), QStringLiteral("E_PASS")));
        // The report leaves no override cursor behind.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void reportOpensThePreview()
    {
        Window w(*m_site);
        Dialog d(w);
        QString title;
        whenModalOpens([&title](QWidget* modal) {
            QVERIFY(qobject_cast<TFormPasswordPreview*>(modal));
            title = modal->windowTitle();
        });
        // Called directly with no viewer set, this opens the preview window modally; the queued
        // check reads its title and closes it.
        d.form.BitBtn1Click();
        QCOMPARE(title, QStringLiteral("Quorvel Password Report"));
        QCOMPARE(w.op.shown(), QStringList());
    }
};

QTEST_MAIN(TestTForm2)
#include "tst_TForm2.moc"
