/*
 * The dispatch window's behaviour: it builds the menu, recipient grid, query row, progress bar and
 * status panels, and sends each menu command through report so that a QuorvelError becomes an
 * error box. The send commands share one DispatchRun, made on first use by dispatchRun. startRun
 * copies the session's templates into m_templates before each run and writes the password notice
 * back afterwards. runInProgress disables the send entries while a run is active and completes a
 * close that done deferred. The first non-spontaneous show centres the window and runs the show
 * sequence; done runs the close sequence and drops the run so the next showing starts afresh.
 */
#include "dispatch/ui/TForm1.h"

#include "app/CompanySession.h"
#include "app/StartupSettings.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "dispatch/reports/PayslipPreview.h"
#include "dispatch/reports/SendListing.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/session/CloseSequence.h"
#include "dispatch/session/RecipientListSelection.h"
#include "dispatch/session/ShowSequence.h"
#include "dispatch/session/UnsentSelection.h"
#include "dispatch/ui/DesktopFileOpener.h"
#include "dispatch/ui/ListingPreviewWindow.h"
#include "dispatch/ui/PayslipPreviewWindow.h"
#include "dispatch/ui/PreflightDialog.h"
#include "dispatch/ui/RecipientGrid.h"
#include "dispatch/ui/RecipientModel.h"
#include "dispatch/ui/SendHistoryDialog.h"
#include "dispatch/ui/SentCopyViewer.h"
#include "dispatch/ui/WindowRunDisplay.h"
#include "passwords/BulkPasswordGeneration.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/ui/TForm2.h"
#include "settings/ui/SettingsCommands.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ProgressWindowOperator.h"
#include "widgets/TFormMsg.h"
#include "widgets/WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel::dispatch {

namespace {

// Minimum pixel widths of the status panels, indexed from 0; entry i belongs to panel i + 1 in the
// 1-based counting that showStatus and statusText use.
constexpr int panelWidths[TForm1::statusPanels] = {190, 90, 130, 162};

// A status bar panel at least as wide as the office's layout gives it, and as wide as its text: the
// status and the period (a payroll period and its cycle) must read whole whatever the screen's font.
// A panel that may shrink gives way first when the window cannot hold every text.
class StatusPanel : public QLabel {
public:
    // width is the floor that sizeHint never goes below; mayShrink decides what minimumSizeHint
    // reports.
    StatusPanel(int width, bool mayShrink, QWidget* parent)
        : QLabel(parent), m_width(width), m_mayShrink(mayShrink)
    {
    }
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        // The wider of the layout's width and the text's own width. Example: a 90 panel whose text
        // needs 120 reports 120; one whose text needs 60 reports 90.
        return {std::max(m_width, text.width()), text.height()};
    }
    QSize minimumSizeHint() const override
    {
        // A shrinkable panel reports zero minimum width, so the status bar may squeeze it to
        // nothing; a fixed one reports its full sizeHint, so the layout cannot make it narrower
        // than its text.
        return m_mayShrink ? QSize(0, QLabel::minimumSizeHint().height()) : sizeHint();
    }

private:
    int m_width;
    bool m_mayShrink;
};

// Each entry gets an object name so that menuAction can find it later, and starts disabled;
// buildMenu and connectCommands enable those that have a handler.
QAction* addEntry(QMenu* menu, const char* name, const QString& caption, bool visible = true)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setVisible(visible);
    // The command behind it comes with its own dialog; until then the entry is there but cannot run.
    action->setEnabled(false);
    return action;
}

// The submenu and its menu action carry the same name; menuAction searches for QAction children
// only, so it finds the submenu's entry rather than the QMenu.
QMenu* addSubmenu(QMenu* menu, const char* name, const QString& caption, bool visible = true)
{
    QMenu* submenu = menu->addMenu(caption);
    submenu->setObjectName(QLatin1String(name));
    submenu->menuAction()->setObjectName(QLatin1String(name));
    submenu->menuAction()->setVisible(visible);
    return submenu;
}

} // namespace

// buildMenu must come before connectCommands, which looks entries up by name, and before
// buildControls, which puts m_menuBar into the layout.
TForm1::TForm1(CompanySession& company, Operator& op, TFormMsg* formMsg, QWidget* parent)
    : QDialog(parent), m_operator(op), m_session(company, op), m_formMsg(formMsg)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // formMsg may be null, in which case the list loads without a progress window.
    m_session.recipients().setProgressMessage(formMsg);

    buildMenu();
    connectCommands();
    buildControls();
    // The fixed height adds the menu bar to the client area. Example: 678 wide, and 328 plus a
    // 21-pixel menu bar gives 349 high.
    setFixedSize(clientWidth, clientHeight + m_menuBar->sizeHint().height());

    // The window sees keys before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TForm1::buildMenu()
{
    // Each entry has its Alt letter, and "..." where a dialog asks for more before anything is done.
    m_menuBar = new QMenuBar(this);
    m_administrator = m_menuBar->addMenu(QStringLiteral("&Administrator"));
    m_administrator->setObjectName(QStringLiteral("Administrator1"));
    QMenu* send = addSubmenu(m_administrator, "Send1", QStringLiteral("&Send"));
    addEntry(send, "EmployeePayslip1", QStringLiteral("Payslip &Advice"));
    addEntry(send, "EmployeePassword1", QStringLiteral("Payslip &Password"));
    // Hidden, but connectCommands still enables it and connects it to the e-leave run.
    addEntry(send, "PayslipViewerSetup1", QStringLiteral("E.&Leave Password"), false);
    send->addSeparator();
    addEntry(send, "SendUnsent1", QStringLiteral("Send to those &not yet sent"));
    addEntry(send, "SendTest1", QStringLiteral("Send &test to..."));
    QMenu* account =
        addSubmenu(m_administrator, "MailServerAccount1", QStringLiteral("Mail Server &Account"), false);
    addEntry(account, "SMTPServer1", QStringLiteral("&SMTP/MAPI Server Account..."));
    QMenu* lotus = addSubmenu(m_administrator, "LotusNote1", QStringLiteral("&Lotus Note"), false);
    addEntry(lotus, "User1", QStringLiteral("&Setting..."));
    lotus->addSeparator()->setVisible(false);
    addEntry(m_administrator, "SMTPServerSetting1", QStringLiteral("&Mail Server Setting..."));
    addEntry(m_administrator, "Preview1", QStringLiteral("&Payslip Preview"));
    addEntry(m_administrator, "SendHistory1", QStringLiteral("Send &History..."));
    addEntry(m_administrator, "MailPassword1", QStringLiteral("&Quorvel Password..."));
    addEntry(m_administrator, "GeneratePasswordforallemployees1",
             QStringLiteral("&Generate password for all employees"), false);
    addEntry(m_administrator, "EditMailMessage1", QStringLiteral("&Edit Mail Message..."));
    addEntry(m_administrator, "EditPasswordFileMessage1", QStringLiteral("Edit Pass&word File Message..."));
    addEntry(m_administrator, "TemporaryDirectory1", QStringLiteral("&Temporary Directory..."), false);
    addEntry(m_administrator, "PayslipFileType1", QStringLiteral("Payslip &File Type..."));
    m_administrator->addSeparator();
    QAction* exit = addEntry(m_administrator, "Exit1", QStringLiteral("E&xit"));
    // Exit is the only entry enabled here, and it is connected directly rather than through
    // report.
    exit->setEnabled(true);
    connect(exit, &QAction::triggered, this, &TForm1::Exit1Click);

    // The pop-up menu is parented to the window rather than to the menu bar, so menuAction does
    // not find its entries.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // "Select All" does what Ctrl+A does: an entry that did nothing would only puzzle the operator.
    QAction* selectAll = PopupMenu1->addAction(QStringLiteral("Select &All"));
    selectAll->setObjectName(QStringLiteral("SelectAll1"));
    connect(selectAll, &QAction::triggered, this, &TForm1::SelectAll1Click);
    QAction* deselectAll = PopupMenu1->addAction(QStringLiteral("&Unselect All"));
    deselectAll->setObjectName(QStringLiteral("DeselectAll1"));
    connect(deselectAll, &QAction::triggered, this, &TForm1::DeselectAll1Click);
}

void TForm1::connectCommands()
{
    // Looks an entry up, enables it, and wraps its handler in report so that a thrown QuorvelError
    // shows as an error box instead of leaving the slot. Every name passed must have been created
    // by buildMenu.
    const auto command = [this](const char* name, void (TForm1::*handler)()) {
        QAction* action = menuAction(QLatin1String(name));
        action->setEnabled(true);
        connect(action, &QAction::triggered, this,
                [this, handler] { report([this, handler] { (this->*handler)(); }); });
    };
    command("SMTPServer1", &TForm1::SMTPServer1Click);
    command("User1", &TForm1::User1Click);
    command("SMTPServerSetting1", &TForm1::SMTPServerSetting1Click);
    command("MailPassword1", &TForm1::MailPassword1Click);
    command("GeneratePasswordforallemployees1", &TForm1::GeneratePasswordforallemployees1Click);
    command("EditMailMessage1", &TForm1::EditMailMessage1Click);
    command("EditPasswordFileMessage1", &TForm1::EditPasswordFileMessage1Click);
    command("TemporaryDirectory1", &TForm1::TemporaryDirectory1Click);
    command("PayslipFileType1", &TForm1::PayslipFileType1Click);
    command("EmployeePayslip1", &TForm1::EmployeePayslip1Click);
    command("EmployeePassword1", &TForm1::EmployeePassword1Click);
    command("PayslipViewerSetup1", &TForm1::PayslipViewerSetup1Click);
    command("Preview1", &TForm1::Preview1Click);
    command("SendUnsent1", &TForm1::sendToUnsent);
    command("SendTest1", &TForm1::sendTestMessage);
    command("SendHistory1", &TForm1::showSendHistory);
}

TForm1::~TForm1() = default;

DispatchRun& TForm1::dispatchRun()
{
    // The selection is shared with Preview and "Send test to", so whichever of them runs first
    // creates it.
    if (!m_run) {
        if (!m_selection)
            m_selection = std::make_unique<RecipientListSelection>(m_session);
        // The display drives ProgressBar1 and status panel 1, and its cancel callback asks the run
        // to terminate. It is made before the run because the run takes it by reference, and done
        // resets the run before the display.
        m_runDisplay = std::make_unique<ui::WindowRunDisplay>(
            this, ProgressBar1, [this](const QString& text) { showStatus(1, text); },
            [this] { m_run->requestTermination(); });
        m_run = std::make_unique<DispatchRun>(DispatchRun::Parts{m_session.connection(), m_session.settings(),
                                                                 m_templates, *m_selection, *m_runDisplay,
                                                                 m_operator},
                                              m_session.dispatchLogin());
        connect(m_run.get(), &DispatchRun::inProgressChanged, this, &TForm1::runInProgress);
        // The findings before the first message; problems of the sender or relay stop the run by themselves.
        m_run->options().preflightGate = [this](const PreflightFindings& findings) {
            ui::PreflightDialog dialog(findings, this);
            // Only Accepted lets the run go on to the first message.
            return dialog.exec() == QDialog::Accepted;
        };
        // Prints the send listing into a preview window whose file name comes from the company
        // code, period and cycle.
        m_run->options().listing = [this](const QString& heading) {
            SendListing listing(m_session.statusQuery());
            listing.setHeadingText(heading);
            ui::ListingPreviewWindow viewer(
                this, ui::ListingPreviewWindow::fileNameFor(m_session.companyCode(), m_session.period(),
                                                            m_session.cycle()));
            listing.print({m_session.companyName(), m_session.userid(), m_session.period()}, viewer);
        };
    }
    // Set on every call, not only at creation, so a later login's setting applies to a run kept
    // from before.
    m_run->options().isPayslipEncrypted = m_session.isPayslipEncrypted();
    return *m_run;
}

void TForm1::startRun(void (DispatchRun::*command)())
{
    DispatchRun& run = dispatchRun();
    // The message editors change the window's templates between runs; the e-leave run reloads its notice.
    m_templates.vMsg = m_session.vMsg();
    m_templates.vMsg_Password = m_session.vMsg_Password();
    // When startRun leaves, normally or through an exception, the notice held in m_templates is
    // written back into the session, so a notice reloaded by the e-leave run becomes the
    // session's.
    const auto keepNotice = qScopeGuard([this] { m_session.vMsg_Password() = m_templates.vMsg_Password; });
    try {
        (run.*command)();
    } catch (const DispatchRunStopped& stopped) {
        // The error box also says what went out before the stop.
        throw QuorvelError(stopped.text() + QStringLiteral("\n\n") + stopped.summary());
    }
}

void TForm1::runInProgress(bool inProgress)
{
    // A second command started while the run yields to the message loop would walk the same selection.
    for (const char* name : {"EmployeePayslip1", "EmployeePassword1", "PayslipViewerSetup1", "Preview1",
                             "SendUnsent1", "SendTest1"})
        menuAction(QLatin1String(name))->setEnabled(!inProgress);
    // Only a close that done deferred during the run is finished here.
    if (!inProgress && m_closeWhenRunEnds) {
        // After the run's own end (its listing among it), from the event loop.
        QTimer::singleShot(0, this, [this] {
            // std::exchange clears the pending result before done runs, so done does not defer
            // again and a second queued timer finds nothing to do.
            if (const std::optional<int> result = std::exchange(m_closeWhenRunEnds, std::nullopt))
                done(*result);
        });
    }
}

void TForm1::EmployeePayslip1Click()
{
    startRun(&DispatchRun::sendPayslips);
}

void TForm1::EmployeePassword1Click()
{
    startRun(&DispatchRun::sendPasswordNotices);
}

void TForm1::PayslipViewerSetup1Click()
{
    // The handler of the hidden "E.Leave Password" entry.
    startRun(&DispatchRun::sendELeaveNotices);
}

void TForm1::Preview1Click()
{
    if (!m_selection)
        m_selection = std::make_unique<RecipientListSelection>(m_session);
    ui::DesktopFileOpener opener;
    ui::PayslipPreviewWindow viewer(this);
    PayslipPreview preview(m_session.connection(), m_operator, opener, viewer);
    PayslipPreview::Setup setup;
    setup.settings = m_session.payslipSettings();
    setup.run = {m_session.userid(), m_session.period(), m_session.cycle()};
    setup.serviceId = m_session.startupSettings().serviceId;
    // An empty logo path gives a null image instead of an attempt to load it.
    setup.logo = m_session.logoFile().isEmpty() ? QImage() : QImage(m_session.logoFile());
    const QString previewFile = preview.show(*m_selection, setup);
    // A non-empty preview file name is appended to the session's vFileName.
    if (!previewFile.isEmpty())
        m_session.vFileName() << previewFile;
}

void TForm1::sendToUnsent()
{
    RecipientList& list = m_session.recipients();
    // Cleared first, so that only the rows UnsentSelection picks end up selected.
    list.clearSelection();
    const UnsentSelection::Result result =
        UnsentSelection::apply(list, SendJournal(m_session.connection()), m_session.period(),
                               m_session.cycle(), SendJournalEntry::Kind::Payslip);
    // Rows in doubt are reported to the operator, but the run still goes ahead on whatever was
    // selected.
    if (!result.inDoubt.isEmpty())
        m_operator.inform(UnsentSelection::inDoubtWindowText(result.inDoubt));
    // With nothing selected the list is cleared again and no run starts.
    if (result.selected == 0) {
        list.clearSelection();
        m_operator.inform(QStringLiteral("Everyone in the list has been sent the payslip for %1 %2 already; "
                                         "nothing to send.")
                              .arg(m_session.period(), m_session.cycle()));
        return;
    }
    startRun(&DispatchRun::sendPayslips);
}

void TForm1::sendTestMessage()
{
    if (!m_selection)
        m_selection = std::make_unique<RecipientListSelection>(m_session);
    const QStringList selected = m_selection->selectedEmployees();
    // Exactly one employee: with none or several selected, the operator is warned and nothing is
    // sent.
    if (selected.size() != 1) {
        m_operator.warn(
            QStringLiteral("Select the one employee whose payslip message is to be sent as a test."));
        return;
    }
    bool ok = false;
    // The sender's address is offered as the default, and surrounding spaces are trimmed from the
    // answer.
    const QString address =
        QInputDialog::getText(
            this, QStringLiteral("Send test to"),
            QStringLiteral(
                "The payslip message of %1 goes to this address instead; nothing is recorded for the "
                "employee.\nAddress:")
                .arg(selected.first()),
            QLineEdit::Normal, m_session.settings().senderAddress, &ok)
            .trimmed();
    // Cancel or an empty address ends the command without a run.
    if (!ok || address.isEmpty())
        return;
    DispatchRun& run = dispatchRun();
    run.options().testAddress = address;
    // Clears the test address on every exit, including the QuorvelError thrown by startRun, so
    // later payslip runs go to the employees again.
    const auto back = qScopeGuard([&run] { run.options().testAddress = {}; });
    startRun(&DispatchRun::sendPayslips);
    // The confirmation shows only when the run's report counts an accepted message.
    if (run.report().accepted > 0)
        m_operator.inform(
            QStringLiteral("The test message of %1 went to %2.").arg(selected.first(), address));
}

void TForm1::showSendHistory()
{
    ui::SendHistoryDialog dialog(m_session.connection(), m_session.period(), this);
    // A fresh viewer for each opening of the dialog, so any profile logon it makes lasts only as
    // long as the dialog.
    ui::SentCopyViewer copies(m_operator);
    dialog.setSentCopyViewer(
        [&copies, &dialog](const QString& messageId) { copies.show(messageId, &dialog); });
    dialog.exec();
}

void TForm1::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout places the menu bar above its contents.
    layout->setMenuBar(m_menuBar);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Hidden; it holds the period that applyLogin sets and period() reads.
    Edit1->setVisible(false);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(249);
    auto* gridLayout = new QVBoxLayout(GroupBox1);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    wwDBGrid1 = new RecipientGrid(m_session.recipients(), GroupBox1);
    gridLayout->addWidget(wwDBGrid1);
    layout->addWidget(GroupBox1);
    // A click on a column title sorts the list by that column's field.
    connect(wwDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TForm1::wwDBGrid1TitleButtonClick);
    connect(wwDBGrid1, &RecipientGrid::popupRequested, this, &TForm1::openPopup);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    auto* queryLabel = new QLabel(QStringLiteral("Query"), this);
    queryLabel->setObjectName(QStringLiteral("Label1"));
    wwDBLookupCombo1 = new QComboBox(this);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setMinimumWidth(120);
    // Each query shows with its description: the box grows to the longest rather than cutting it.
    wwDBLookupCombo1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on the operator's choice, not when fillQueryChooser sets the index in
    // code.
    connect(wwDBLookupCombo1, &QComboBox::activated, this, &TForm1::queryChosen);
    Button1 = new QPushButton(QStringLiteral("&Select"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The window has no default button: Enter in the grid must not reload the list with everyone
    // selected for the next run.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // A long folder path is cut in its middle rather than squeezing the query box beside it.
    Label2 = new widgets::ElidedLabel(QStringLiteral("Temp Folder : "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    row->addWidget(queryLabel);
    row->addWidget(wwDBLookupCombo1);
    row->addWidget(Button1);
    row->addSpacing(16);
    row->addWidget(Label2, 1);
    layout->addLayout(row);
    // The stretch takes up spare height, so the progress bar and status bar stay at the bottom.
    layout->addStretch(1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Range 0 to 50; WindowRunDisplay sets the value during a run.
    ProgressBar1->setRange(0, 50);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(16);
    layout->addWidget(ProgressBar1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < statusPanels; ++i) {
        // The status and the period panels always read whole; the server and the empty last panel
        // make room for them.
        const bool mayShrink = i + 1 > periodPanel;
        m_panels[i] = new StatusPanel(panelWidths[i], mayShrink, StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // The last panel gets stretch 1 and takes whatever width is left.
        StatusBar1->addWidget(m_panels[i], i + 1 == statusPanels ? 1 : 0);
    }
    layout->addWidget(StatusBar1);
}

void TForm1::applyLogin(const LoginResult& login)
{
    // The session takes the login first; the hidden period, title and period panel (index
    // periodPanel - 1, which is 1) follow.
    m_session.applyLogin(login);
    Edit1->setText(login.period);
    setWindowTitle(login.caption);
    m_panels[periodPanel - 1]->setText(login.periodStatus);
}

QString TForm1::period() const
{
    return Edit1->text();
}

QString TForm1::statusText(int panel) const
{
    // Panels count from 1; a number outside 1 to 4 gives an empty string.
    if (panel < 1 || panel > statusPanels)
        return {};
    return m_panels[panel - 1]->text();
}

QAction* TForm1::menuAction(const QString& name) const
{
    // Searches every descendant of the menu bar; a name with no entry gives nullptr.
    return m_menuBar->findChild<QAction*>(name);
}

RecipientModel* TForm1::recipientModel() const
{
    return wwDBGrid1->recipientModel();
}

void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from minimised, are skipped, and m_shown keeps FormShow
    // to one run per showing until done clears it.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    // Centres the window on the available area of the screen it is on.
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());
    FormShow();
}

void TForm1::FormShow()
{
    // Range selection stays off until the show sequence calls allowRangeSelection.
    wwDBGrid1->setRangeSelection(false);
    report([this] { ShowSequence(m_session, this).run(); });
    fillQueryChooser();
    // The chooser has just grown to its longest description: the window is laid out for it now, before it
    // is first drawn, instead of on a later pass that would widen the box under the operator's eyes.
    layout()->activate();
}

void TForm1::done(int result)
{
    // A close during a run asks the run to stop, keeps the result and returns; runInProgress
    // completes the close once the run has ended.
    if (m_run && m_run->isInProgress()) {
        // Closed while a run yields to the event loop: the run ends as "Terminate processing ?" answered Yes
        // would, so that the message the relay has is recorded and none is left half-sent.
        m_run->requestStop(QStringLiteral("closing the window"));
        m_closeWhenRunEnds = result;
        return;
    }
    // The next showing may be another login: its run starts afresh.
    if (m_run && !m_run->isInProgress()) {
        // The run is reset before its display, so the run never outlives the display it refers to.
        m_run.reset();
        m_runDisplay.reset();
    }
    // m_shown keeps the close sequence to one run per showing, even if done is called again.
    if (m_shown) {
        m_shown = false;
        CloseSequence(m_session).run();
    }
    QDialog::done(result);
}

void TForm1::report(const std::function<void()>& command)
{
    // Only QuorvelError is caught and shown; any other exception propagates.
    try {
        command();
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
}

void TForm1::fillQueryChooser()
{
    // Signals stay blocked while the chooser is refilled, so clearing and re-adding items does not
    // act as a choice.
    const QSignalBlocker blocker(wwDBLookupCombo1);
    wwDBLookupCombo1->clear();
    report([this] {
        for (const dispatch::PresetQueryChoice& choice : m_session.queryChoices())
            wwDBLookupCombo1->addItem(choice.label(), choice.code);
        // findData gives -1 when the session's chosen query is not among the choices, which leaves
        // no current item.
        wwDBLookupCombo1->setCurrentIndex(wwDBLookupCombo1->findData(m_session.chosenQuery()));
    });
}

void TForm1::queryChosen(int index)
{
    // -1 means no item and is ignored.
    if (index < 0)
        return;
    // Each item's data holds the query's code, not its label.
    report([this, index] { m_session.chooseQuery(wwDBLookupCombo1->itemData(index).toString()); });
}

void TForm1::showTempFolder(const QString& caption)
{
    Label2->setFullText(caption);
}

void TForm1::showStatus(int panel, const QString& text)
{
    // A panel number outside 1 to statusPanels is ignored.
    if (panel >= 1 && panel <= statusPanels)
        m_panels[panel - 1]->setText(text);
}

void TForm1::allowRangeSelection()
{
    wwDBGrid1->setRangeSelection(true);
}

bool TForm1::wwDBGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is masked out, so the test is for Ctrl alone. Example: Ctrl+A is taken, but
    // Ctrl+Shift+A returns false.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    if (key == Qt::Key_A) {
        m_session.recipients().selectAll();
        return true;
    }
    if (key == Qt::Key_Q) {
        m_session.recipients().clearSelection();
        return true;
    }
    return false;
}

void TForm1::wwDBGrid1TitleButtonClick(int column)
{
    // The column index is mapped to a field through RecipientModel::fieldOf.
    report([this, column] { m_session.recipients().sortBy(RecipientModel::fieldOf(column)); });
}

void TForm1::Button1Click()
{
    report([this] { m_session.Select(); });
}

void TForm1::SelectAll1Click()
{
    m_session.recipients().selectAll();
}

void TForm1::DeselectAll1Click()
{
    m_session.recipients().clearSelection();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::showServerPanel(const QString& text)
{
    // Panel 3 holds the mail server text.
    showStatus(3, text);
}

void TForm1::SMTPServer1Click()
{
    settings::ui::runSmtpServerAccount(this, m_session.settings(),
                                       [this](const QString& text) { showServerPanel(text); });
}

void TForm1::User1Click()
{
    settings::ui::runLotusNoteSetup(this, m_session.settings(), m_operator);
}

void TForm1::SMTPServerSetting1Click()
{
    settings::ui::runMailServerSetup(this, m_session.settings(),
                                     [this](const QString& text) { showServerPanel(text); });
}

void TForm1::MailPassword1Click()
{
    passwords::ui::runChangePassword(this, m_session, m_operator);
    // The dialog starts its chooser on "ALL" and may have moved the preset query table; the window's own
    // chooser shows what "&Select" will use.
    fillQueryChooser();
}

void TForm1::GeneratePasswordforallemployees1Click()
{
    passwords::EmployeePasswordTable employees(m_session.connection(),
                                               m_session.startupSettings().tablePassword);
    // Progress goes through the progress-window operator, while the question below is asked
    // through m_operator.
    widgets::ProgressWindowOperator op(m_operator, this, QStringLiteral("Generate password"));
    // The question comes first, with the normal cursor; the work then shows its progress window.
    if (!m_operator.confirm(passwords::BulkPasswordGeneration::question(), QStringLiteral("Confirm")))
        return;
    // The wait cursor lasts until the function returns.
    const widgets::WaitCursor wait;
    passwords::BulkPasswordGeneration(employees, op).runConfirmed();
}

void TForm1::EditMailMessage1Click()
{
    settings::ui::runEditMailMessage(this, m_session.settings().subjectTemplate, m_session.vMsg());
}

void TForm1::EditPasswordFileMessage1Click()
{
    settings::ui::runEditPasswordMessage(this, m_session.vMsg_Password());
}

void TForm1::TemporaryDirectory1Click()
{
    settings::ui::runTemporaryDirectory(this, m_session.settings());
    // The label is refreshed from the settings' tempDir whether or not the dialog changed it.
    showTempFolder(QStringLiteral("Temp Folder : ") + m_session.settings().tempDir);
}

void TForm1::PayslipFileType1Click()
{
    settings::ui::runPayslipFileType(this, m_session.settings());
}

void TForm1::openPopup(const QPoint& positionInGrid)
{
    // The frame's top-left corner plus the position plus a 20,20 offset. Example: frame at
    // (100,50) and position (30,40) give (150,110); the point is kept for lastPopupPosition.
    m_lastPopup = frameGeometry().topLeft() + positionInGrid + QPoint(20, 20);
    PopupMenu1->popup(m_lastPopup);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (wwDBGrid1KeyDown(event->key(), event->modifiers()))
        return;
    // Escape does not close the working window: it has no cancel button, only "Exit". During a run it asks
    // whether to end the run.
    if (event->key() == Qt::Key_Escape) {
        // Before any run exists there is nothing to ask, and Escape is simply swallowed.
        if (m_run)
            m_run->requestTermination();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key taken here never reaches the child it was meant for; all other events go on as
        // usual.
        if (wwDBGrid1KeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvel::dispatch
