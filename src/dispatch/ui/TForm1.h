#pragma once

#include "app/LoginResult.h"
#include "dispatch/run/DispatchRunValues.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/DispatchView.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace quorvel {
class CompanySession;
class Operator;
class TFormMsg;
} // namespace quorvel

namespace quorvel::widgets {
class ElidedLabel;
}

namespace quorvel::dispatch {

class DispatchRun;
class RecipientGrid;
class RecipientListSelection;
class RecipientModel;
namespace ui {
class WindowRunDisplay;
}

// The dispatch window, shown modally once a user has logged in to a company. Created once per run and
// reused for every later company. Its state and rules live in DispatchSession; the window shows the
// recipient list, turns clicks and keys into selection-list changes and starts the menu's commands.
// Showing it runs the show sequence, closing it the close sequence.
class TForm1 : public QDialog, public DispatchView {
    Q_OBJECT
public:
    static constexpr int statusPanels = 4;
    static constexpr int periodPanel = 2; // 1-based, as the payroll office counts the panels
    static constexpr int clientWidth = 678;
    static constexpr int clientHeight = 328;

    // formMsg is the load progress window; none shows no progress.
    TForm1(CompanySession& company, Operator& op, TFormMsg* formMsg = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Takes over a login's values, in the order the login hands them over.
    void applyLogin(const LoginResult& login);
    // The selected company's name, for the messages' COM tag.
    void setCompanyName(const QString& name) { m_session.setCompanyName(name); }

    DispatchSession& session() { return m_session; }
    const QString& userid() const { return m_session.userid(); }
    QString period() const;
    const QString& cycle() const { return m_session.cycle(); }
    const QString& isHideWage() const { return m_session.isHideWage(); }
    const QString& queryid() const { return m_session.queryid(); }
    QString statusText(int panel) const;

    QMenu* administratorMenu() const { return m_administrator; }
    // A menu entry by its component name ("EmployeePayslip1", "Exit1", ...); later commands attach here.
    QAction* menuAction(const QString& name) const;
    QMenu* popupMenu() const { return PopupMenu1; }
    RecipientGrid* recipientGrid() const { return wwDBGrid1; }
    RecipientModel* recipientModel() const;
    QComboBox* queryChooser() const { return wwDBLookupCombo1; }
    QPushButton* selectButton() const { return Button1; }
    widgets::ElidedLabel* tempFolderLabel() const { return Label2; }
    QProgressBar* progressBar() const { return ProgressBar1; }
    // Where the pop-up menu opened last (screen coordinates).
    QPoint lastPopupPosition() const { return m_lastPopup; }

    // Ctrl+A selects every row, Ctrl+Q empties the selection list; only with exactly Ctrl held.
    // True when the key was taken.
    bool wwDBGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A click on a column title.
    void wwDBGrid1TitleButtonClick(int column);
    // "&Select".
    void Button1Click();
    // The pop-up menu's entries.
    void SelectAll1Click();
    void DeselectAll1Click();
    void Exit1Click();
    // The menu's settings and password commands.
    void SMTPServer1Click();
    void User1Click();
    void SMTPServerSetting1Click();
    void MailPassword1Click();
    void GeneratePasswordforallemployees1Click();
    void EditMailMessage1Click();
    void EditPasswordFileMessage1Click();
    void TemporaryDirectory1Click();
    void PayslipFileType1Click();
    // The dispatch run's commands ("Payslip Advice", "Payslip Password", the hidden "E.Leave Password").
    void EmployeePayslip1Click();
    void EmployeePassword1Click();
    void PayslipViewerSetup1Click();
    // "Payslip Preview".
    void Preview1Click();
    // "Send to those not yet sent": the payslip run on the rows the send journal has no accepted payslip
    // for, for the period and cycle.
    void sendToUnsent();
    // "Send test to...": the selected employee's payslip message, to an address the operator gives.
    void sendTestMessage();
    // "Send History": the send journal, read-only.
    void showSendHistory();
    // The run behind the send commands; made when first needed, kept while the window is shown.
    DispatchRun& dispatchRun();

    // DispatchView
    void showTempFolder(const QString& caption) override;
    void showStatus(int panel, const QString& text) override;
    void allowRangeSelection() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void connectCommands();
    void showServerPanel(const QString& text);
    void buildControls();
    void FormShow();
    void fillQueryChooser();
    void queryChosen(int index);
    void openPopup(const QPoint& positionInGrid);
    void report(const std::function<void()>& command);
    // Runs one of the send commands with the templates as the window holds them now.
    void startRun(void (DispatchRun::*command)());
    void runInProgress(bool inProgress);

    Operator& m_operator;
    DispatchSession m_session;
    TFormMsg* m_formMsg;
    bool m_shown = false;
    // The window was closed during a run: it closes with this result once the run has ended.
    std::optional<int> m_closeWhenRunEnds;
    QPoint m_lastPopup;
    DispatchTemplates m_templates;
    std::unique_ptr<RecipientListSelection> m_selection;
    std::unique_ptr<ui::WindowRunDisplay> m_runDisplay;
    std::unique_ptr<DispatchRun> m_run;

    QLineEdit* Edit1 = nullptr; // the payroll period, hidden
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_administrator = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    RecipientGrid* wwDBGrid1 = nullptr;
    QComboBox* wwDBLookupCombo1 = nullptr;
    QPushButton* Button1 = nullptr;
    widgets::ElidedLabel* Label2 = nullptr; // "Temp Folder : "
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* m_panels[statusPanels] = {};
};

} // namespace quorvel::dispatch
