/*
 * Tests the dispatch window's menu commands offscreen against a fresh demo site for each test:
 * settings dialogs, password generation, sending, the send history, and interrupting a run. The
 * Window fixture opens the form, points it at a test relay, fires menu actions by object name and
 * reads passwords back from the EMPLOYEE table. A menu command that opens a modal dialog blocks
 * inside that dialog's event loop, so whenModalOpens and ModalAnswerer answer dialogs from timers
 * armed before the trigger. The hand-off fakes replace the mail transport through the run's
 * options. HoldingHandOff stalls the first message on a worker thread, which lets a test press
 * Escape or close the window while a message is in flight.
 */
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "common/IniFile.h"
#include "data/Table.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/SendJournal.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/ui/SendHistoryDialog.h"
#include "dispatch/ui/TForm1.h"
#include "passwords/BulkPasswordGeneration.h"
#include "passwords/ui/TForm2.h"
#include "settings/ui/TFormFileSetting.h"
#include "settings/ui/TFormMailMessage.h"
#include "settings/ui/TconfSmtp.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "support/ui/DispatchWindowFixture.h"
#include "widgets/ElidedLabel.h"
#include "widgets/TFormMsg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// Opens the dispatch window on the given site. The constructor then takes whatever the opening
// showed to the scripted operator, so each test's later checks of op see only what its own
// commands produced.
struct Window : test::DispatchWindowFixture {
    explicit Window(const DemoSite& site) : DispatchWindowFixture(site)
    {
        open();
        op.takeShown();
    }

    // Returns a reference, so a test's assignments change the settings the form's session works
    // with directly, without going through any dialog.
    settings::DispatchSettings& settings() { return form.session().settings(); }
    // A relay that the tests' hand-offs stand in for; unprotected payslips.
    void useTestRelay()
    {
        settings::DispatchSettings& s = settings();
        // These values only have to satisfy the run's own checks. The send tests replace both the
        // relay check and the hand-off, so nothing connects to this host.
        s.smtpServer = QStringLiteral("relay.example");
        s.smtpPort = QStringLiteral("25");
        s.smtpSecurity = QStringLiteral("None");
        s.senderAddress = QStringLiteral("payroll@demo.example");
        s.encryptedPDF = QStringLiteral("NO");
    }
    void trigger(const char* name)
    {
        // Actions are found by their object name, such as "SMTPServer1", not by their caption.
        QAction* action = form.menuAction(QLatin1String(name));
        // On a missing action, QVERIFY2 records the failure and returns from this helper only.
        // Nothing is triggered, and the calling test goes on running with the failure already
        // recorded.
        QVERIFY2(action, name);
        action->trigger();
    }
    QMap<QString, QString> passwords()
    {
        // Maps EMP_NO to E_PASS. Each call reads the table afresh, so a map taken before a command
        // and one taken after it can be compared.
        QMap<QString, QString> found;
        data::Table table(session.connection(), QStringLiteral("EMPLOYEE"));
        table.open();
        for (table.first(); !table.eof(); table.next())
            found.insert(table.asString(QStringLiteral("EMP_NO")), table.asString(QStringLiteral("E_PASS")));
        return found;
    }
};

// Hands the window that the next command opens modally to the check, then closes it unless the check
// already did.
void whenModalOpens(std::function<void(QWidget*)> check)
{
    // A zero-delay single shot fires once an event loop runs. Here that happens inside the exec of
    // the dialog the next trigger opens, so this must be called before the trigger. If no modal
    // window is active by then, the check receives null.
    QTimer::singleShot(0, [check] {
        // QPointer becomes null if the check closes and deletes the dialog, so the visibility test
        // below never touches a dead widget.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        check(modal);
        // Closes only a dialog the check left open. This ends the modal loop so the trigger
        // returns, and a dialog the check already accepted is not closed a second time.
        if (modal && modal->isVisible())
            modal->close();
    });
}

// Answers every modal window while a command runs: the check's dialog with Continue or Cancel, any other
// (the send listing) by closing it. Counts the checks.
class ModalAnswerer {
public:
    // Polls every 20 ms for as long as the object lives. The tests scope each answerer to a block
    // around one trigger, so its answers cannot reach dialogs of a later command.
    explicit ModalAnswerer(bool proceed) : m_proceed(proceed)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // The check's dialog is recognised only by this object name. The static_cast relies on
            // that window being a QDialog.
            if (modal->objectName() == QLatin1String("PreflightDialog")) {
                ++checks;
                auto* dialog = static_cast<QDialog*>(modal);
                // Accepting lets the run go on. Rejecting makes it send nothing, as the cancelled
                // SendUnsent1 case shows.
                m_proceed ? dialog->accept() : dialog->reject();
            } else {
                modal->close();
            }
        });
        m_timer.start();
    }
    // Counts check dialogs answered, whether accepted or rejected; tests expect exactly one per
    // command.
    int checks = 0;

private:
    bool m_proceed;
    QTimer m_timer;
};

// A hand-off that accepts everything and remembers to whom.
class AcceptingHandOff final : public transport::MailHandOff {
public:
    // The list is not owned; it belongs to the test and must outlive every hand-off the factory
    // makes.
    explicit AcceptingHandOff(QStringList* handed) : m_handed(handed) {}
    Result handOff(const QString& employeeNumber, const transport::MailMessage& message) override
    {
        *m_handed << employeeNumber + QLatin1Char(' ') + message.to;
        // The operator's test copy goes as through a hand-off that names no Message-ID.
        const QString messageId = message.to.startsWith(QLatin1String("clerk@"))
                                      ? QString()
                                      : u'<' + employeeNumber + QStringLiteral("@relay.example>");
        // The reply text is what the history's Answer column shows, so the test can look for
        // "queued as 77" there.
        return {Outcome::Accepted, {}, QStringLiteral("250 2.0.0 Ok: queued as 77"), messageId};
    }

private:
    QStringList* m_handed;
};

// Holds the first message as a slow relay would, on a thread of its own like the SMTP transport's, until
// released (or ten seconds have passed); accepts everything.
class HoldingHandOff final : public transport::MailHandOff {
public:
    // All three pointers belong to the test. The two flags are atomics because this side writes or
    // polls them from the worker thread, while the test's timers read or set them on the GUI
    // thread.
    HoldingHandOff(QStringList* handed, std::atomic<bool>* holding, std::atomic<bool>* released)
        : m_handed(handed), m_holding(holding), m_released(released)
    {
    }
    Result handOff(const QString& employeeNumber, const transport::MailMessage&) override
    {
        // Only the first message is held, since nothing has been handed yet. The holding flag
        // tells the test's timer that a message is in flight.
        if (m_handed->isEmpty()) {
            *m_holding = true;
            // Polls every 2 ms. The 10000 ms deadline ends the hold even if a test never sets
            // released, so a failing test cannot hang.
            QDeadlineTimer deadline(10000);
            while (!*m_released && !deadline.hasExpired())
                QThread::msleep(2);
            *m_holding = false;
        }
        *m_handed << employeeNumber;
        return {Outcome::Accepted, {}, QStringLiteral("250 2.0.0 Ok: queued as 78")};
    }
    // Returning true is what puts the hold on a thread of its own. The GUI thread keeps processing
    // keys, timers and close requests while the first message waits.
    bool runsOffThread() const override { return true; }

private:
    QStringList* m_handed;
    std::atomic<bool>* m_holding;
    std::atomic<bool>* m_released;
};

// If the file cannot be opened, the result is a marker naming the path rather than an empty
// string. A failed startsWith check then shows which file was missing.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromLocal8Bit(file.readAll());
}

} // namespace

// The dispatch window's settings and password commands, each opened from the menu offscreen.
class TestDispatchWindowMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

private Q_SLOTS:
    // A new DemoSite for every test function and data row, so settings, passwords and journal
    // entries written by one cannot reach the next.
    void init() { m_site = std::make_unique<DemoSite>(); }
    void cleanup() { m_site.reset(); }

    // Each row gives an action's object name, its caption with the & mnemonic, and whether the
    // entry is reachable in the menus.
    void entriesAreEnabledAndHiddenOnesStayHidden_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("shown");
        QTest::newRow("SMTP/MAPI") << "SMTPServer1"
                                   << "&SMTP/MAPI Server Account..." << false;
        QTest::newRow("Lotus Setting") << "User1"
                                       << "&Setting..." << false;
        QTest::newRow("Mail Server Setting") << "SMTPServerSetting1"
                                             << "&Mail Server Setting..." << true;
        QTest::newRow("Quorvel Password") << "MailPassword1"
                                          << "&Quorvel Password..." << true;
        QTest::newRow("Generate") << "GeneratePasswordforallemployees1"
                                  << "&Generate password for all employees" << false;
        QTest::newRow("Edit Mail Message") << "EditMailMessage1"
                                           << "&Edit Mail Message..." << true;
        QTest::newRow("Edit Password File Message") << "EditPasswordFileMessage1"
                                                    << "Edit Pass&word File Message..." << true;
        QTest::newRow("Temporary Directory") << "TemporaryDirectory1"
                                             << "&Temporary Directory..." << false;
        QTest::newRow("Payslip File Type") << "PayslipFileType1"
                                           << "Payslip &File Type..." << true;
    }

    // For each row, checks that the action exists, that its caption matches, and that it is shown
    // only where expected.
    void entriesAreEnabledAndHiddenOnesStayHidden()
    {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QFETCH(bool, shown);
        Window w(*m_site);
        const QAction* action = w.form.menuAction(entry);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        // A hidden action is disabled by Qt itself; hidden commands are still connected, as the tests
        // that trigger them show.
        QCOMPARE(action->isEnabled(), action->isVisible());
        // An entry of a hidden submenu is hidden through its parent.
        bool visible = action->isVisible();
        // Any menu holding the action, other than the administrator menu itself, must have its own
        // menu action visible. A visible action inside a hidden submenu therefore counts as not
        // shown.
        for (const QObject* w2 : action->associatedObjects()) {
            if (const auto* menu = qobject_cast<const QMenu*>(w2))
                visible = visible && (menu == w.form.administratorMenu() || menu->menuAction()->isVisible());
        }
        QCOMPARE(visible, shown);
    }

    void eachEntryOpensItsDialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("SMTP/MAPI") << "SMTPServer1"
                                   << "SMTP Server";
        QTest::newRow("Lotus Setting") << "User1"
                                       << "Mail Server Setup Dialog";
        QTest::newRow("Mail Server Setting") << "SMTPServerSetting1"
                                             << "Mail Server Configuration";
        QTest::newRow("Quorvel Password") << "MailPassword1"
                                          << "Change Password";
        QTest::newRow("Edit Mail Message") << "EditMailMessage1"
                                           << "Mail Message";
        QTest::newRow("Edit Password File Message") << "EditPasswordFileMessage1"
                                                    << "Edit Password File Message";
        QTest::newRow("Temporary Directory") << "TemporaryDirectory1"
                                             << "Temporary directory";
        QTest::newRow("Payslip File Type") << "PayslipFileType1"
                                           << "Setting Dialog";
    }

    // Opens each entry's dialog, records its window title, and lets whenModalOpens close it
    // without saving.
    void eachEntryOpensItsDialog()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        Window w(*m_site);
        // A copy taken by value before the trigger, so the comparisons below see any field the
        // dialog changed.
        const settings::DispatchSettings before = w.settings();
        const QStringList vMsg = w.form.session().vMsg();
        QString opened;
        whenModalOpens([&opened](QWidget* modal) { opened = modal ? modal->windowTitle() : QString(); });
        w.form.menuAction(entry)->trigger();
        QCOMPARE(opened, title);
        // Closed without saving: nothing changed, nothing said.
        QCOMPARE(w.settings().smtpServer, before.smtpServer);
        QCOMPARE(w.settings().tempDir, before.tempDir);
        QCOMPARE(w.settings().encryptedPDF, before.encryptedPDF);
        QCOMPARE(w.form.session().vMsg(), vMsg);
        // An empty list means the command reported nothing to the operator, neither a message nor
        // a question.
        QCOMPARE(w.op.shown(), QStringList());
    }

    // Checks that both server commands update the status bar panel, even when their dialogs close
    // without saving.
    void mailServerSettingRefreshesTheServerPanelEvenWhenClosed()
    {
        Window w(*m_site);
        w.settings().smtpServer = QStringLiteral("10.1.2.3");
        whenModalOpens([](QWidget* modal) { QVERIFY(qobject_cast<settings::ui::TconfSmtp*>(modal)); });
        w.trigger("SMTPServerSetting1");
        // The panel shows the server set directly on the settings before the trigger. The dialog
        // was only closed, so the refresh does not depend on saving.
        QCOMPARE(w.form.statusText(3), QStringLiteral("Server:10.1.2.3"));

        // The hidden server box: an empty answer means the Exchange transport, and the panel says so.
        whenModalOpens([](QWidget* modal) {
            auto* box = qobject_cast<QInputDialog*>(modal);
            QVERIFY(box);
            QCOMPARE(box->textValue(), QStringLiteral("10.1.2.3"));
            box->setTextValue(QString());
            box->accept();
        });
        w.trigger("SMTPServer1");
        QCOMPARE(w.settings().smtpServer, QString());
        QCOMPARE(w.form.statusText(3), QStringLiteral("Server:"));
    }

    // Checks that the Temporary Directory command stores the folder typed and that the folder
    // label and its tooltip show it.
    void temporaryDirectoryUpdatesTheFolderLabel()
    {
        Window w(*m_site);
        QTemporaryDir elsewhere;
        // The trailing slash is kept, and the stored setting and label must carry it as typed.
        const QString folder = elsewhere.path() + QLatin1Char('/');
        whenModalOpens([&folder](QWidget* modal) {
            auto* box = qobject_cast<QInputDialog*>(modal);
            QVERIFY(box);
            box->setTextValue(folder);
            box->accept();
        });
        w.trigger("TemporaryDirectory1");
        QCOMPARE(w.settings().tempDir, folder);
        QCOMPARE(w.form.tempFolderLabel()->fullText(), QStringLiteral("Temp Folder : ") + folder);

        // A folder too long for the row is cut in its middle and told whole in the tooltip; the query box
        // beside it keeps the width of its longest description.
        const QString deep = folder + QStringLiteral("payroll/").repeated(20);
        QVERIFY(QDir().mkpath(deep));
        whenModalOpens([&deep](QWidget* modal) {
            auto* box = qobject_cast<QInputDialog*>(modal);
            QVERIFY(box);
            box->setTextValue(deep);
            box->accept();
        });
        w.trigger("TemporaryDirectory1");
        // Lets pending layout and resize events run, so the label has elided its text at its final
        // width before it is measured.
        QApplication::processEvents();
        QCOMPARE(w.form.tempFolderLabel()->toolTip(), QStringLiteral("Temp Folder : ") + deep);
        // U+2026 is the ellipsis that marks where the middle of the path was cut.
        QVERIFY(w.form.tempFolderLabel()->text().contains(QStringLiteral("\u2026")));
        QCOMPARE(w.form.queryChooser()->width(), w.form.queryChooser()->sizeHint().width());
    }

    // The edits live in the window's fields and reach the files through the close sequence.
    void savedEditsReachTheFilesWhenTheWindowCloses()
    {
        auto w = std::make_unique<Window>(*m_site);
        whenModalOpens([](QWidget* modal) {
            auto* dialog = qobject_cast<settings::ui::TFormMailMessage*>(modal);
            QVERIFY(dialog);
            dialog->edtSubject()->setText(QStringLiteral("Payslip for <#EMP_NAME>"));
            dialog->memoBody()->setPlainText(QStringLiteral("Dear <#EMP_NAME>,\nyour payslip is attached."));
            dialog->btnSave()->click();
        });
        w->trigger("EditMailMessage1");
        whenModalOpens([](QWidget* modal) {
            auto* dialog = qobject_cast<settings::ui::TFormFileSetting*>(modal);
            QVERIFY(dialog);
            // Buttons are picked by their id within each group.
            dialog->rgEncrypted()->button(0)->click(); // "Yes"
            dialog->rgFormat()->button(1)->click();    // "Graphical"
            dialog->btnSave()->click();
        });
        w->trigger("PayslipFileType1");
        // The settings change as soon as Save is clicked; the files follow only on close, checked
        // below.
        QCOMPARE(w->settings().encryptedPDF, QStringLiteral("YES"));
        QCOMPARE(w->settings().subjectTemplate, QStringLiteral("Payslip for <#EMP_NAME>"));

        const QString settingsFile = w->form.session().settingsFilePath();
        const QString mailTemplate = w->form.session().mailTemplatePath();
        // Closing runs the window's close sequence, which writes the settings file and the mail
        // template.
        w->form.close();
        QCOMPARE(w->op.shown(), QStringList());

        const IniFile ini(settingsFile);
        // The default "N" is returned only when the key is missing, so it would show up here as a
        // value that was never written.
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("SUBJECT"), QStringLiteral("N")),
                 QStringLiteral("Payslip for <#EMP_NAME>"));
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("N")),
                 QStringLiteral("YES"));
        // Choosing Graphical is stored under PDFFORMAT as "PDF".
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("PDFFORMAT"), QStringLiteral("N")),
                 QStringLiteral("PDF"));
        // The body is typed with \n and must reach the template file with \r\n line endings.
        QVERIFY(readFile(mailTemplate)
                    .startsWith(QStringLiteral("Dear <#EMP_NAME>,\r\nyour payslip is attached.")));
    }

    // A No answer must leave every password as it was. A Yes answer must give each employee a new
    // numeric password.
    void bulkGenerationAsksThenRewritesEveryPassword()
    {
        Window w(*m_site);
        const QMap<QString, QString> before = w.passwords();
        // The scripted operator gives this answer to the next question, in place of a real message
        // box.
        w.op.answerNext(false);
        w.trigger("GeneratePasswordforallemployees1");
        QCOMPARE(w.op.takeShown(),
                 QStringList{QStringLiteral("ask: ") + passwords::BulkPasswordGeneration::question()});
        QCOMPARE(w.passwords(), before);

        w.op.answerNext(true);
        w.trigger("GeneratePasswordforallemployees1");
        QCOMPARE(w.op.takeShown().size(), 1);
        const QMap<QString, QString> after = w.passwords();
        // The demo site holds 40 employees, and the rewrite must not add or drop any.
        QCOMPARE(after.size(), 40);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            bool numeric = false;
            // toUInt sets numeric only when the whole value parses as an unsigned number.
            it.value().toUInt(&numeric);
            QVERIFY2(numeric && it.value() != before.value(it.key()), qPrintable(it.key()));
        }
        // No override cursor is left after the command ends.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // Sends one payslip, cancels and then runs Send Unsent, sends a test copy, and then checks
    // what the send history shows.
    void theUnsentAreSentAfterTheCheckAndTheHistoryShowsThem()
    {
        Window w(*m_site);
        w.useTestRelay();
        QStringList handed;
        DispatchRun& run = w.form.dispatchRun();
        // Each run builds its hand-off through this factory, so every message lands in handed
        // instead of on a network.
        run.options().handOffFactory = [&handed](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<AcceptingHandOff>(&handed);
        };
        // The check before the run would otherwise test the relay; this stub reports success
        // without connecting.
        run.options().relayCheck = [](const transport::SmtpSettings&) {
            return transport::SendResult::success();
        };
        RecipientList& list = w.form.session().recipients();
        // Counts all recipients; after Send Unsent, every one of them must have been handed
        // exactly once.
        const int rows = list.rowCount();
        list.selectRow(list.locate(QStringLiteral("A-0001")));
        {
            ModalAnswerer answerer(true);
            w.trigger("EmployeePayslip1");
            QCOMPARE(w.op.takeShown(), QStringList());
            QCOMPARE(answerer.checks, 1);
        }
        QCOMPARE(handed.size(), 1);

        {
            // Cancelled at the check: nothing goes.
            ModalAnswerer answerer(false);
            w.trigger("SendUnsent1");
            QCOMPARE(answerer.checks, 1);
            QCOMPARE(handed.size(), 1);
        }
        {
            ModalAnswerer answerer(true);
            w.trigger("SendUnsent1");
        }
        QCOMPARE(handed.size(), rows);
        // A-0001 went in the first send, so Send Unsent must not hand it again.
        QVERIFY(!handed.mid(1).join(QLatin1Char(',')).contains(QStringLiteral("A-0001")));

        // A test of A-0002 goes to the address typed, and does not count as A-0002's message.
        list.selectRow(list.locate(QStringLiteral("A-0002")));
        // Armed before the trigger, this fills the address box that SendTest1 opens. The answerer
        // below handles the check dialog.
        QTimer::singleShot(0, [] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(input);
            input->setTextValue(QStringLiteral("clerk@demo.example"));
            input->accept();
        });
        {
            ModalAnswerer answerer(true);
            w.trigger("SendTest1");
        }
        QCOMPARE(handed.last(), QStringLiteral("A-0002 clerk@demo.example"));
        // The journal still holds one accepted payslip per recipient, so the test copy did not
        // count as A-0002's payslip.
        QCOMPARE(SendJournal(w.session.connection())
                     .acceptedEmployees(QStringLiteral("202612"), QStringLiteral("E"),
                                        SendJournalEntry::Kind::Payslip)
                     .size(),
                 rows);

        // The dialog is built but not shown; its table is filled from the journal for 202612.
        ui::SendHistoryDialog history(w.session.connection(), QStringLiteral("202612"), &w.form);
        using Column = ui::SendHistoryDialog::Column;
        QTableWidget* table = history.table();
        // One row per payslip plus the test copy, newest first.
        QCOMPARE(table->rowCount(), rows + 1);
        QCOMPARE(table->item(0, Column::Kind)->text(), QStringLiteral("test")); // the latest first
        QCOMPARE(table->horizontalHeaderItem(Column::Name)->text(), QStringLiteral("Name"));
        // A part of the number finds every employee whose number holds it.
        history.employeeFilter()->setText(QStringLiteral("a-0001"));
        history.refresh();
        QVERIFY(table->rowCount() >= 1);
        int first = -1;
        for (int row = 0; row < table->rowCount(); ++row) {
            QVERIFY(table->item(row, Column::Employee)->text().startsWith(QStringLiteral("A-0001")));
            if (table->item(row, Column::Employee)->text() == QStringLiteral("A-0001"))
                first = row;
        }
        QVERIFY(first >= 0);
        QCOMPARE(table->item(first, Column::Outcome)->text(), QStringLiteral("accepted"));
        QVERIFY(table->item(first, Column::Answer)->text().contains(QStringLiteral("queued as 77")));
        const QString name = table->item(first, Column::Name)->text();
        QVERIFY(!name.isEmpty());
        // The name filter, also in lower case, must find A-0001's one row.
        history.employeeFilter()->setText(name.toLower());
        history.refresh();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, Column::Employee)->text(), QStringLiteral("A-0001"));
        // All sends so far were recorded under "E" (the cycle argument passed to
        // acceptedEmployees), so the filter "M" leaves no rows.
        history.cycleFilter()->setText(QStringLiteral("M"));
        history.refresh();
        QCOMPARE(table->rowCount(), 0);
        history.cycleFilter()->clear();
        history.employeeFilter()->clear();
        history.refresh();
        QCOMPARE(table->item(0, Column::Kind)->text(), QStringLiteral("test"));

        // "Show sent copy" asks for the selected row's Message-ID.
        QStringList asked;
        history.setSentCopyViewer([&asked](const QString& id) { asked << id; });
        // With no row selected there is no Message-ID to ask for.
        QVERIFY(!history.showSentCopyButton()->isEnabled());
        // Row 0 is the newest entry, the test copy, whose hand-off gave an empty Message-ID.
        table->selectRow(0); // the test copy, without a Message-ID
        QVERIFY(!history.showSentCopyButton()->isEnabled());
        table->selectRow(1);
        QVERIFY(history.showSentCopyButton()->isEnabled());
        history.showSentCopyButton()->click();
        QCOMPARE(asked, QStringList{u'<' + table->item(1, Column::Employee)->text() +
                                    QStringLiteral("@relay.example>")});
        // The last title stays in view whole, also beside a long answer, and the rows are as high as the
        // recipient list's.
        SendJournalEntry refused = SendJournal(w.session.connection()).entries().constLast();
        refused.outcome = SendJournalEntry::Outcome::Refused;
        refused.reply = QStringLiteral("Component: Mail submission ") + QString(300, u'x');
        SendJournal(w.session.connection()).append(refused);
        history.resize(1000, 420);
        history.show();
        QVERIFY(QTest::qWaitForWindowExposed(&history));
        history.refresh();
        QHeaderView* header = table->horizontalHeader();
        // The Answer column is at least as wide as its hint. It ends inside the viewport unless
        // the hint alone already reaches past it.
        QVERIFY(header->sectionSize(Column::Answer) >= header->sectionSizeHint(Column::Answer));
        QVERIFY2(header->sectionPosition(Column::Answer) + header->sectionSize(Column::Answer) <=
                     std::max(table->viewport()->width(), header->sectionPosition(Column::Answer) +
                                                              header->sectionSizeHint(Column::Answer)),
                 qPrintable(QString::number(header->sectionSize(Column::Answer))));
        // The tooltip carries the reply whole.
        QCOMPARE(table->item(0, Column::Answer)->toolTip(), refused.reply);
        // Rows are the font's height plus 4 pixels.
        QCOMPARE(table->verticalHeader()->defaultSectionSize(), table->fontMetrics().height() + 4);
        history.hide();
        // Journal entries are only for 202612, so 202611 gives an empty table and no selection,
        // which disables the button.
        history.periodFilter()->setText(QStringLiteral("202611"));
        history.refresh();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!history.showSentCopyButton()->isEnabled());
    }

    // Escape in the gauge window or in the dispatch window, while the relay holds the first message: the
    // question comes before the relay lets go, the gauge window stays, and Yes ends the run after that
    // message, which is recorded.
    void escapeDuringARunAsksWhileTheRelayHoldsTheMessage_data()
    {
        QTest::addColumn<bool>("inGaugeWindow");
        QTest::newRow("gauge window") << true;
        QTest::newRow("dispatch window") << false;
    }

    // Runs once with Escape sent to the gauge dialog and once with it sent to the dispatch window.
    void escapeDuringARunAsksWhileTheRelayHoldsTheMessage()
    {
        QFETCH(bool, inGaugeWindow);
        Window w(*m_site);
        w.useTestRelay();
        QStringList handed;
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        DispatchRun& run = w.form.dispatchRun();
        run.options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<HoldingHandOff>(&handed, &holding, &released);
        };
        run.options().relayCheck = [](const transport::SmtpSettings&) {
            return transport::SendResult::success();
        };
        RecipientList& list = w.form.session().recipients();
        for (const char* employee : {"A-0001", "A-0002", "A-0003"})
            list.selectRow(list.locate(QLatin1String(employee)));
        // The gauge is found by its object name as a QDialog child of the form.
        auto* gauge = w.form.findChild<QDialog*>(QStringLiteral("TForm4"));
        QVERIFY(gauge);

        // Answers Yes to "Terminate processing ?".
        w.op.answerNext(true);
        // As the window's operator does: the run's pauses let the window's events through.
        w.op.onProcessEvents = [] { QCoreApplication::processEvents(); };
        bool pressed = false;
        bool gaugeShownAtAnswer = false;
        QTimer keys;
        keys.setInterval(10);
        // First tick that sees the hold: presses Escape once. The tick after the question has been
        // answered, with the relay still holding, records whether the gauge was visible and then
        // releases the hold.
        QObject::connect(&keys, &QTimer::timeout, [&] {
            if (holding && !pressed) {
                pressed = true;
                QTest::keyClick(inGaugeWindow ? static_cast<QWidget*>(gauge) : &w.form, Qt::Key_Escape);
            } else if (pressed && !released && w.op.unansweredQuestions() == 0) {
                gaugeShownAtAnswer = gauge->isVisible();
                released = true;
            }
        });
        keys.start();
        {
            ModalAnswerer answerer(true);
            w.trigger("EmployeePayslip1");
        }
        keys.stop();

        // Both flags prove that the question was answered while the first message was still held
        // and that the gauge was showing at that moment.
        QVERIFY(released);
        QVERIFY(gaugeShownAtAnswer);
        QVERIFY(!gauge->isVisible());
        QCOMPARE(w.op.takeShown(), QStringList{QStringLiteral("ask: Terminate processing ?")});
        // Only the held message went; the Yes stopped the run before A-0002.
        QCOMPARE(handed, QStringList{QStringLiteral("A-0001")});
        QCOMPARE(SendJournal(w.session.connection())
                     .acceptedEmployees(QStringLiteral("202612"), QStringLiteral("E"),
                                        SendJournalEntry::Kind::Payslip),
                 QSet<QString>{QStringLiteral("A-0001")});
        // After the run, Escape asks nothing.
        QTest::keyClick(&w.form, Qt::Key_Escape);
        QCOMPARE(w.op.takeShown(), QStringList());
    }

    // Closing the window while the relay holds the first message ends the run as Yes to "Terminate
    // processing ?" would, without asking: that message is recorded, no other goes, and the window closes
    // once the run has ended.
    void closingTheWindowDuringARunEndsItAfterTheMessageTheRelayHolds()
    {
        Window w(*m_site);
        w.useTestRelay();
        QStringList handed;
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        DispatchRun& run = w.form.dispatchRun();
        run.options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<HoldingHandOff>(&handed, &holding, &released);
        };
        run.options().relayCheck = [](const transport::SmtpSettings&) {
            return transport::SendResult::success();
        };
        RecipientList& list = w.form.session().recipients();
        for (const char* employee : {"A-0001", "A-0002", "A-0003"})
            list.selectRow(list.locate(QLatin1String(employee)));

        w.op.onProcessEvents = [] { QCoreApplication::processEvents(); };
        bool closed = false;
        bool openWhileRunning = false;
        QTimer closer;
        closer.setInterval(10);
        // The first tick that sees the hold rejects the form. It records that the form is still
        // visible and the run still in progress, then releases the hold.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (holding && !closed) {
                closed = true;
                w.form.reject();
                openWhileRunning = w.form.isVisible() && run.isInProgress();
                released = true;
            }
        });
        closer.start();
        {
            ModalAnswerer answerer(true);
            w.trigger("EmployeePayslip1");
        }
        closer.stop();

        QVERIFY(closed);
        QVERIFY(openWhileRunning);
        // Nothing was asked, unlike the Escape case, even with no answer scripted.
        QCOMPARE(w.op.takeShown(), QStringList());
        QCOMPARE(handed, QStringList{QStringLiteral("A-0001")});
        QCOMPARE(SendJournal(w.session.connection())
                     .acceptedEmployees(QStringLiteral("202612"), QStringLiteral("E"),
                                        SendJournalEntry::Kind::Payslip),
                 QSet<QString>{QStringLiteral("A-0001")});
        // The run's report names the close as what stopped it.
        QCOMPARE(run.report().interruptedBy, QStringLiteral("closing the window"));
        // QTRY_VERIFY keeps processing events until the form hides or QtTest's default timeout
        // passes.
        QTRY_VERIFY(!w.form.isVisible());
    }

    // Checks that the check before the run stops it with one error message when the relay cannot
    // be used.
    void aRelayThatCannotBeUsedStopsTheRunBeforeItStarts()
    {
        // Neither the hand-off factory nor the relay check is replaced, so the check before the
        // run tries the configured relay itself.
        Window w(*m_site);
        settings::DispatchSettings& settings = w.settings();
        settings.smtpServer = QStringLiteral("127.0.0.1");
        settings.smtpPort = QStringLiteral("1"); // nothing listens there: the relay cannot be used
        settings.smtpSecurity = QStringLiteral("None");
        settings.senderAddress = QStringLiteral("payroll@demo.example");
        RecipientList& list = w.form.session().recipients();
        list.selectRow(list.locate(QStringLiteral("A-0001")));
        list.selectRow(list.locate(QStringLiteral("A-0002")));

        // No answerer is armed: the failed check must end the command without opening its dialog.
        w.trigger("EmployeePayslip1");

        const QStringList shown = w.op.takeShown();
        // The check before the run finds it, before the first message and before the marks are reset.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(
            shown.first().startsWith(QStringLiteral("error: The check before the run found problems that "
                                                    "would refuse every message; nothing was sent.\n")),
            qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QStringLiteral("Mail server: 127.0.0.1:1 cannot be used: Error #7")),
                 qPrintable(shown.first()));
    }
};

// Creates the application object, runs every private slot with its data rows, and includes the moc
// output that the Q_OBJECT class in this .cpp file needs.
QTEST_MAIN(TestDispatchWindowMenus)
#include "tst_DispatchWindowMenus.moc"
