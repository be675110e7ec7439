/*
 * Drives the company list window and the login dialog headless against a DemoSite installation,
 * checking grids, searches, keys and the messages the operator would get. ScriptedOperator
 * collects those messages, read back through shown() as "kind: text" strings. ModalScript answers
 * the modal windows, whether login dialog or dispatch window, in the order a test queues them. A
 * test queues its steps and then clicks OK. The click returns only after the modal windows have
 * closed, so finished() and seen() are checked afterwards. Most tests share one DemoSite made in
 * initTestCase, and the test that damages a company folder makes its own.
 */
#include "app/ApplicationTitle.h"
#include "app/CompanySession.h"
#include "app/PayrollPeriod.h"
#include "app/ui/CompanyListModel.h"
#include "app/ui/PeriodSpinBox.h"
#include "app/ui/TFormCompany.h"
#include "app/ui/TFormLogin.h"
#include "dispatch/ui/TForm1.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

using namespace quorvel;
using quorvel::dispatch::TForm1;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// Plays the operator's part in the modal windows: each step waits until its kind of window is the
// modal one, then acts on it. A step that never comes fails the test instead of hanging it.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    // Polling every 5 ms works because the timer keeps firing inside the nested event loop of a
    // modal window, which is where each step has to run.
    ModalScript()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start();
    }

    // Steps are matched by exact class through the meta-object, so a subclass of Window would not
    // match. The static_cast holds because the action runs only after that match.
    template <typename Window> void on(std::function<void(Window*)> action)
    {
        m_steps.push_back(
            {&Window::staticMetaObject, [action](QWidget* w) { action(static_cast<Window*>(w)); }});
    }
    bool finished() const { return m_steps.empty(); }
    QStringList seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // m_last keeps a window that stays open after its step, or is still closing, from being
        // counted or acted on twice. Being a QPointer, it goes null once that window is destroyed.
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // Every new modal window is recorded here, expected or not, so tests can check that no
        // other window appeared.
        m_seen << QString::fromLatin1(modal->metaObject()->className());
        if (m_steps.empty() || modal->metaObject() != m_steps.front().first) {
            // An unexpected window: close it so the test can report instead of hanging.
            m_last = modal;
            modal->close();
            return;
        }
        // The step is removed and the window marked before the action runs. If the action spins
        // the event loop and poll fires again, the same step cannot run twice.
        auto step = m_steps.front();
        m_steps.pop_front();
        m_last = modal;
        step.second(modal);
    }

    QTimer m_timer;
    // Pairs of expected window class and action, consumed front to back.
    std::deque<std::pair<const QMetaObject*, std::function<void(QWidget*)>>> m_steps;
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

// Fills both boxes and clicks Login as the operator would. Whether the dialog then closes depends
// on the credentials.
void logIn(TFormLogin* dialog, const QString& id, const QString& password)
{
    dialog->userIdBox()->setText(id);
    dialog->passwordBox()->setText(password);
    QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
}

// Moves the focus between two controls of a shown dialog, the way a mouse click or Tab would.
void moveFocus(QWidget* from, QWidget* to)
{
    // Focusing the first control before the second makes Qt send the first a focus-out, which is
    // what the dialog's leave handlers react to. processEvents delivers each focus change before
    // the next one.
    from->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    to->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

} // namespace

// The company and login windows driven headless, with the operator's answers scripted.
class TestStartupWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

private Q_SLOTS:
    // Made once and shared by the tests that only read from the installation.
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void companyWindowListsTheCompanies()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel ver 9.17 [WIN32] 25/05/2016"));
        // Two demo companies, DEMO with 40 staff and NOPDF with 12. The total box shows their sum,
        // 52.
        QCOMPARE(window.companyModel()->rowCount(), 2);
        QStringList headers;
        for (int c = 0; c < 3; ++c)
            headers << window.companyModel()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("Code"), QStringLiteral("Company"),
                                       QStringLiteral("Staff No.")}));
        QTableView* grid = window.companyGrid();
        const int code = grid->columnWidth(0), name = grid->columnWidth(1), staff = grid->columnWidth(2);
        // The widths are checked only against each other, so the result does not depend on the
        // font.
        QVERIFY2(name > 2 * code && code > staff,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(code).arg(name).arg(staff)));
        QCOMPARE(window.totalStaffBox()->text(), QStringLiteral("52"));
        QVERIFY(window.totalStaffBox()->alignment() & Qt::AlignRight);
        // The staff walk leaves the last company selected, and the grid shows it.
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("NOPDF"));
        QCOMPARE(grid->currentIndex().row(), 1);
        QVERIFY2(window.serverLabel()->text().startsWith(QStringLiteral("Local Server  SQLite ")),
                 qPrintable(window.serverLabel()->text()));
        // Opening the window shows no message.
        QCOMPARE(op.shown(), QStringList());
    }

    // The grid's model through a load, a reload to no companies and a load of others, checked against
    // the item-model contract that the grid relies on.
    void companyModelKeepsTheItemModelContract()
    {
        CompanyListModel model;
        // The tester checks the model's signals and data on every change and reports through
        // QtTest, so a load or reset that breaks the contract fails here.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCompanies({{QStringLiteral("DEMO"), QStringLiteral("Demo Trading Sdn Bhd"), 40},
                            {QStringLiteral("NOPDF"), QStringLiteral("No Pdf Sdn Bhd"), 12}});
        QCOMPARE(model.rowCount(), 2);
        // rowStartingWith matches the start of a code without regard to case, and gives -1 on an
        // empty model.
        QCOMPARE(model.rowStartingWith(QStringLiteral("no")), 1);
        model.setCompanies({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.rowStartingWith(QStringLiteral("no")), -1);
        model.setCompanies({{QStringLiteral("ACME"), QStringLiteral("Acme Bhd"), 3}});
        QCOMPARE(model.index(0, CompanyListModel::StaffColumn).data().toString(), QStringLiteral("3"));
    }

    void searchMovesToTheFirstMatchingCode()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        QAbstractItemModelTester tester(window.companyModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.show();
        // Lower-case "d" still finds DEMO.
        QTest::keyClicks(window.searchBox(), QStringLiteral("d"));
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("DEMO"));
        QCOMPARE(window.companyGrid()->currentIndex().row(), 0);
        window.searchBox()->clear();
        QTest::keyClicks(window.searchBox(), QStringLiteral("NO"));
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("NOPDF"));
        // "NOX" matches no code, so the selection stays where "NO" left it.
        QTest::keyClicks(window.searchBox(), QStringLiteral("X"));
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("NOPDF"));
    }

    // The OK is drawn as the default button: Return in the list or in "Search Company" is OK.
    void returnOpensTheChosenCompany_data()
    {
        QTest::addColumn<bool>("inSearchBox");
        QTest::addColumn<int>("key");
        QTest::newRow("Return in the list") << false << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in the list") << false << int(Qt::Key_Enter);
        QTest::newRow("Return in Search Company") << true << int(Qt::Key_Return);
    }
    void returnOpensTheChosenCompany()
    {
        QFETCH(bool, inSearchBox);
        QFETCH(int, key);
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        // Key events reach the default button only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The static_cast gives both branches of ?: the same type.
        QWidget* control = inSearchBox ? static_cast<QWidget*>(window.searchBox()) : window.companyGrid();
        control->setFocus();
        if (inSearchBox)
            QTest::keyClicks(control, QStringLiteral("DE"));
        else
            QVERIFY(window.selectCompany(QStringLiteral("DEMO")));
        QString company;
        ModalScript script;
        // The step reads the selection while the dialog is open, then logs out so the key press
        // can return.
        script.on<TFormLogin>([&](TFormLogin* dialog) {
            company = window.selectedCompany()->code;
            QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
        });
        // The key travels through the table as int and is cast back here.
        QTest::keyClick(control, Qt::Key(key));
        QVERIFY(script.finished());
        QCOMPARE(company, QStringLiteral("DEMO"));
    }

    void aMissingMasterListOpensWithoutCompanies()
    {
        QTemporaryDir empty;
        ScriptedOperator op;
        // locate gets only an empty folder, so the master company list is missing. This is
        // reported once as an error, and the window still opens.
        TFormCompany window(Installation::locate(empty.path()), op);
        QCOMPARE(op.shown().size(), 1);
        QVERIFY2(op.shown().constFirst().startsWith(QStringLiteral("error: ")),
                 qPrintable(op.shown().constFirst()));
        QCOMPARE(window.companyModel()->rowCount(), 0);
        // OK without a company does nothing.
        window.BitBtn1Click();
        QVERIFY(!window.FormLogin());
    }

    void loginOpensTheDispatchWindowAndASecondCompanyReusesTheWindows()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QVERIFY(window.selectCompany(QStringLiteral("DEMO")));

        auto script = std::make_unique<ModalScript>();
        QString captionSeen, statusSeen;
        // On first opening the ID box offers MASTER. The step logs in as CLERK without touching
        // the period or cycle.
        script->on<TFormLogin>([](TFormLogin* dialog) {
            QCOMPARE(dialog->userIdBox()->text(), QStringLiteral("MASTER"));
            logIn(dialog, QStringLiteral("CLERK"), QStringLiteral("clerk123"));
        });
        script->on<TForm1>([&](TForm1* form) {
            captionSeen = form->windowTitle();
            statusSeen = form->statusText(2);
            form->close();
        });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(script->finished());
        // The first script must go before the second is made. With no steps left, it would close
        // the second round's login dialog as an unexpected window.
        script.reset();
        QCOMPARE(captionSeen, QStringLiteral("Quorvel [Demo Trading Sdn Bhd]"));
        // The step set no period or cycle, so 202612 and E are what the dialog filled in itself.
        QCOMPARE(statusSeen, QStringLiteral("Period: 202612E"));
        TForm1* form = window.Form1();
        QCOMPARE(form->userid(), QStringLiteral("CLERK"));
        QCOMPARE(form->period(), QStringLiteral("202612"));
        QCOMPARE(form->cycle(), QStringLiteral("E"));
        QCOMPARE(form->isHideWage(), QStringLiteral("T"));
        QCOMPARE(form->queryid(), QStringLiteral("T"));
        // 40 matches DEMO's staff count.
        QCOMPARE(window.lastPreparation().prepared, 40);
        QCOMPARE(op.shown(), QStringList());
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("DEMO"));

        // Kept to show that the second login reuses the same dialog and dispatch window.
        TFormLogin* login = window.FormLogin();
        QVERIFY(window.selectCompany(QStringLiteral("NOPDF")));
        ModalScript again;
        again.on<TFormLogin>([](TFormLogin* dialog) {
            // The ID box keeps the last ID; the password is emptied and the period set to this month.
            QCOMPARE(dialog->userIdBox()->text(), QStringLiteral("CLERK"));
            QCOMPARE(dialog->passwordBox()->text(), QString());
            QCOMPARE(dialog->periodBox()->periodText(), PayrollPeriod::ofDate(QDate::currentDate()));
            QCOMPARE(dialog->cycleBox()->currentText(), QStringLiteral("E"));
            QCOMPARE(dialog->flow().loginTime(), 1);
            // The period is set back to 202612 because the dialog now starts at this month.
            dialog->periodBox()->setPeriodText(QStringLiteral("202612"));
            logIn(dialog, QStringLiteral("MASTER"), QStringLiteral("master26"));
        });
        again.on<TForm1>([](TForm1* f) { f->close(); });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(again.finished());
        QCOMPARE(window.FormLogin(), login);
        QCOMPARE(window.Form1(), form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quorvel [Plain Text Payroll Bhd]"));
        QCOMPARE(form->userid(), QStringLiteral("MASTER"));
        QCOMPARE(form->isHideWage(), QString());
        // "MASTER" leaves the restriction of the previous login in place.
        QCOMPARE(form->queryid(), QStringLiteral("T"));
        // 12 matches NOPDF's staff count, so the preparation follows the newly chosen company.
        QCOMPARE(window.lastPreparation().prepared, 12);
    }

    void endingTheDialogWithoutALoginShowsNoDispatchWindow_data()
    {
        QTest::addColumn<QString>("how");
        // Four ways to end the dialog without a login; the last fails four times in a row.
        QTest::newRow("Logout") << "logout";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
        QTest::newRow("fourth failure") << "attempts";
    }
    void endingTheDialogWithoutALoginShowsNoDispatchWindow()
    {
        QFETCH(QString, how);
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QVERIFY(window.selectCompany(QStringLiteral("DEMO")));
        ModalScript script;
        script.on<TFormLogin>([how](TFormLogin* dialog) {
            if (how == QLatin1String("logout")) {
                QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
            } else if (how == QLatin1String("escape")) {
                QTest::keyClick(dialog->passwordBox(), Qt::Key_Escape);
            } else if (how == QLatin1String("close")) {
                dialog->close();
            } else {
                // The loop stops early if the dialog closes, so no click reaches a hidden dialog.
                // Four failures are expected to close it.
                for (int i = 0; i < 4 && dialog->isVisible(); ++i)
                    logIn(dialog, QStringLiteral("ADMIN"), QStringLiteral("wrong"));
            }
        });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(script.finished());
        // Only the login dialog was modal; no dispatch window followed.
        QCOMPARE(script.seen(), QStringList{QStringLiteral("quorvel::TFormLogin")});
        // Each of these endings leaves the dialog refusing a login and nothing prepared.
        QVERIFY(!window.FormLogin()->CanLogin());
        QCOMPARE(window.lastPreparation().prepared, 0);
        // The dispatch window exists but was given no user.
        QCOMPARE(window.Form1()->userid(), QString());
        const QStringList expected = how == QLatin1String("attempts")
                                         ? QStringList(4, QStringLiteral("info: Invalid Password!"))
                                         : QStringList();
        QCOMPARE(op.shown(), expected);
        // Ending the dialog leaves the company selection untouched.
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("DEMO"));
    }

    void loginMessagesLeaveTheDialogOpen()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QVERIFY(window.selectCompany(QStringLiteral("DEMO")));
        ModalScript script;
        QStringList afterEach;
        script.on<TFormLogin>([&](TFormLogin* dialog) {
            dialog->periodBox()->setPeriodText(QStringLiteral("202612"));
            logIn(dialog, QStringLiteral("ADMIN"), QStringLiteral("wrong"));
            // Each failure gives its own message and leaves the dialog open.
            logIn(dialog, QStringLiteral("NORIGHT"), QStringLiteral("noright1"));
            dialog->periodBox()->setPeriodText(QStringLiteral("203001"));
            logIn(dialog, QStringLiteral("NOBODY"), QStringLiteral("x"));
            // Taken after the third failure. The dialog is still open, since only a fourth failure
            // closes it.
            afterEach << (dialog->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            // The fourth attempt can still log in.
            logIn(dialog, QStringLiteral("OVERWARD"), QStringLiteral("5286wqkd71"));
        });
        script.on<TForm1>([](TForm1* f) { f->close(); });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(script.finished());
        QCOMPARE(afterEach, QStringList{QStringLiteral("open")});
        QCOMPARE(op.shown(),
                 (QStringList{QStringLiteral("info: Invalid Password!"),
                              QStringLiteral("info: Payslip access rights is not found for this user."),
                              QStringLiteral("info: Database year not yet defined")}));
        // The fourth login used the default service ID and password of the start-up settings. The
        // dispatch window took the period last set, 203001.
        QCOMPARE(window.Form1()->userid(), QStringLiteral("OVERWARD"));
        QCOMPARE(window.Form1()->statusText(2), QStringLiteral("Period: 203001E"));
    }

    void loginDialogControls()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QVERIFY(window.selectCompany(QStringLiteral("DEMO")));
        ModalScript script;
        QStringList log;
        script.on<TFormLogin>([&](TFormLogin* dialog) {
            PeriodSpinBox* period = dialog->periodBox();
            // The ID box takes at most 8 characters and the password 12, hidden as typed. The
            // cycle list has nine entries.
            QCOMPARE(dialog->userIdBox()->maxLength(), 8);
            QCOMPARE(dialog->passwordBox()->maxLength(), 12);
            QCOMPARE(dialog->passwordBox()->echoMode(), QLineEdit::Password);
            QCOMPARE(dialog->cycleBox()->count(), 9);
            QCOMPARE(dialog->cycleBox()->itemText(3), QStringLiteral("S"));

            // Typing forces upper case.
            dialog->userIdBox()->clear();
            QTest::keyClicks(dialog->userIdBox(), QStringLiteral("denied"));
            QCOMPARE(dialog->userIdBox()->text(), QStringLiteral("DENIED"));
            // Leaving the ID box loads the user's period and cycle.
            moveFocus(dialog->userIdBox(), dialog->passwordBox());
            // For DENIED this gives 202612/M. For NORIGHT the period comes back blank, hence the
            // trim, with cycle E.
            log << period->periodText() + QLatin1Char('/') + dialog->cycleBox()->currentText();
            dialog->userIdBox()->setText(QStringLiteral("NORIGHT"));
            moveFocus(dialog->userIdBox(), dialog->passwordBox());
            log << period->periodText().trimmed() + QLatin1Char('/') + dialog->cycleBox()->currentText();

            // Page Up and Page Down step the period from whichever control has the focus.
            period->setPeriodText(QStringLiteral("201612"));
            // PageUp from the password box goes forward a month across the year, 201612 to 201701.
            // PageDown from the ID box goes back again.
            QTest::keyClick(dialog->passwordBox(), Qt::Key_PageUp);
            log << period->periodText();
            QTest::keyClick(dialog->userIdBox(), Qt::Key_PageDown);
            log << period->periodText();
            // stepDown and stepUp on the box itself do the same: 201612 to 201611, then two steps
            // up to 201701.
            period->stepDown();
            log << period->periodText();
            period->stepUp();
            period->stepUp();
            log << period->periodText();

            // Leaving the period box checks the month.
            moveFocus(dialog->passwordBox(), period);
            // Month 13 is refused with a message and the box goes back to 201701; month 00 below
            // gets the same treatment.
            period->setPeriodText(QStringLiteral("201713"));
            moveFocus(period, dialog->passwordBox());
            log << period->periodText();
            // The focus goes back into the period box directly, so the next move away is again a
            // real focus-out.
            period->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            period->setPeriodText(QStringLiteral("201700"));
            moveFocus(period, dialog->passwordBox());
            log << period->periodText();

            // A period that is not digits cannot be stepped.
            period->setPeriodText(QString());
            QTest::keyClick(dialog->passwordBox(), Qt::Key_PageUp);
            log << QStringLiteral("[%1]").arg(period->periodText());
            QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
        });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(script.finished());
        QCOMPARE(log, (QStringList{QStringLiteral("202612/M"), QStringLiteral("/E"), QStringLiteral("201701"),
                                   QStringLiteral("201612"), QStringLiteral("201611"),
                                   QStringLiteral("201701"), QStringLiteral("201701"),
                                   QStringLiteral("201701"), QStringLiteral("[      ]")}));
        // Two period refusals and one conversion error. Loading DENIED's and NORIGHT's settings
        // showed nothing.
        QCOMPARE(op.shown(), (QStringList{QStringLiteral("info: Invalid Period !"),
                                          QStringLiteral("info: Invalid Period !"),
                                          QStringLiteral("error: '  ' is not a valid integer value")}));
    }

    void thePeriodBoxShowsAllSixDigits()
    {
        ScriptedOperator op;
        // The dialog is built on its own from a session connected to DEMO, without the company
        // window.
        CompanySession session(m_site->installation());
        session.connectCompany(QStringLiteral("DEMO"));
        TFormLogin dialog(session, op);
        dialog.periodBox()->setPeriodText(QStringLiteral("202612"));
        dialog.show();
        // Waiting until the dialog is drawn gives the line edit its final size.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The box's line edit, as it draws: 2 pixels of margin on each side and the cursor.
        const auto* edit = dialog.periodBox()->findChild<QLineEdit*>();
        const QMargins margins = edit->textMargins();
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * 2 - 1;
        const int textWidth = edit->fontMetrics().horizontalAdvance(QStringLiteral("202612"));
        QVERIFY2(room >= textWidth,
                 qPrintable(QStringLiteral("%1 pixels for a period of %2").arg(room).arg(textWidth)));
    }

    void theFirstEnterInTheCycleBoxLogsIn()
    {
        ScriptedOperator op;
        TFormCompany window(m_site->installation(), op);
        window.show();
        QVERIFY(window.selectCompany(QStringLiteral("DEMO")));
        ModalScript script;
        bool loggedIn = false;
        script.on<TFormLogin>([&](TFormLogin* dialog) {
            dialog->periodBox()->setPeriodText(QStringLiteral("202612"));
            dialog->userIdBox()->setText(QStringLiteral("ADMIN"));
            dialog->passwordBox()->setText(QStringLiteral("admin123"));
            // Tab into the cycle box selects its text, and Enter presses "&Login".
            moveFocus(dialog->periodBox(), dialog->cycleBox());
            QTest::keyClick(dialog->cycleBox(), Qt::Key_Return);
            loggedIn = !dialog->isVisible();
            // If Return did not log in, logging out lets the click on OK below return, and the
            // check on loggedIn then reports the failure.
            if (!loggedIn)
                QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
        });
        script.on<TForm1>([](TForm1* f) { f->close(); });
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QVERIFY(loggedIn);
        QVERIFY(script.finished());
        QCOMPARE(window.Form1()->userid(), QStringLiteral("ADMIN"));
        QCOMPARE(window.Form1()->statusText(2), QStringLiteral("Period: 202612E"));
        QCOMPARE(op.shown(), QStringList());
    }

    void aCompanyThatCannotBeReachedLeavesTheWindowAsItWas()
    {
        // A site of its own, because the database file is removed from it.
        DemoSite site;
        const QString folder = site.installation().companyPath(QStringLiteral("NOPDF"));
        // Without NOPDF's payroll.db, connecting to that company fails.
        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("payroll.db"))));
        ScriptedOperator op;
        TFormCompany window(site.installation(), op);
        window.show();
        // A script with no steps closes any modal window and records it in seen().
        ModalScript script;
        // NOPDF is selected when the window opens, so OK tries to open it.
        QTest::mouseClick(window.okButton(), Qt::LeftButton);
        QCOMPARE(script.seen(), QStringList());
        QCOMPARE(op.shown().size(), 1);
        QVERIFY2(
            op.shown().constFirst().startsWith(QStringLiteral("error: Cannot open the payroll data in ")),
            qPrintable(op.shown().constFirst()));
        // No login dialog is made, and the selection stays on NOPDF.
        QVERIFY(!window.FormLogin());
        QCOMPARE(window.selectedCompany()->code, QStringLiteral("NOPDF"));
    }
};

// QTEST_MAIN makes a QApplication, which the widgets need.
QTEST_MAIN(TestStartupWindows)
#include "tst_StartupWindows.moc"
