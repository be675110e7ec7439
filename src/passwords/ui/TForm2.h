#pragma once

#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordReportContent.h"
#include "passwords/PendingPasswordEdit.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {
class DispatchSession;
}

namespace quorvel::passwords::ui {

class EmployeePasswordModel;

// The Change Password dialog: the payslip passwords of the employees in the dispatch window's recipient
// list, typed in by hand or reset for the ticked rows, the list narrowed by a preset query, and the
// password report. It works on the dispatch window's own employee table, recipient list and preset
// query table; the caller orders and filters the employee table while it is open (EmployeeListScope).
// Passwords are written through a table of their own, one employee per transaction.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int clientWidth = 529;
    static constexpr int clientHeight = 450;
    static constexpr int gridHeight = 309;

    TForm2(dispatch::DispatchSession& session, Operator& op, QWidget* parent = nullptr);
    ~TForm2() override;

    // How the report is shown; by default the modal preview "Quorvel Password Report".
    using ReportViewer = std::function<void(const PasswordReportContent& content)>;
    void setReportViewer(ReportViewer viewer) { m_reportViewer = std::move(viewer); }

    QTableView* grid() const { return wwDBGrid1; }
    EmployeePasswordModel* model() const { return m_model; }
    QComboBox* queryChooser() const { return wwDBLookupCombo1; }
    QPushButton* selectButton() const { return Button1; }
    QCheckBox* nricBox() const { return CheckBox1; }
    QCheckBox* generateBox() const { return CheckBox2; }
    QCheckBox* message1Box() const { return CheckBox3; }
    QPushButton* resetButton() const { return Button2; }
    QPushButton* reportButton() const { return BitBtn1; }
    QPushButton* closeButton() const { return BitBtn2; }
    // How many of the ticked employees (of all listed, when none is ticked) have their identity-card
    // number as password: told, never refused.
    QLabel* identityCardNote() const { return m_identityCardNote; }

    // Reads the employee table again as it is filtered and ordered now.
    void refresh();
    // "&Select": narrows the recipient list by the chosen preset query and ticks every row shown.
    void Button1Click();
    // "Reset": the ticked rows, by the ticked boxes.
    void Button2Click();
    // "Report": the password report for the chosen preset query.
    void BitBtn1Click();
    // Writes a typed password that has not been written yet; false (after telling the operator) when the
    // database refused it.
    bool postPendingEdit();
    bool hasPendingEdit() const { return m_pending.isPending(); }

private:
    void buildControls();
    void fillQueryChooser();
    void queryChosen(int index);
    bool passwordTyped(const QString& empNo, const QString& password);
    void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void report(const std::function<void()>& command);
    void updateIdentityCardNote();

    dispatch::DispatchSession& m_session;
    Operator& m_operator;
    EmployeePasswordTable m_employees;
    PendingPasswordEdit m_pending;
    ReportViewer m_reportViewer;
    EmployeePasswordModel* m_model = nullptr;

    QTableView* wwDBGrid1 = nullptr;
    QComboBox* wwDBLookupCombo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "Reset password to NRIC"
    QCheckBox* CheckBox2 = nullptr; // "Reset password to system generate password"
    QCheckBox* CheckBox3 = nullptr; // "Insert password to ePayslip Message 1"
    QPushButton* Button2 = nullptr; // "Reset"
    QPushButton* BitBtn1 = nullptr; // "Report"
    QPushButton* BitBtn2 = nullptr; // "&Close"
    QLabel* m_identityCardNote = nullptr;
};

// "Quorvel Password": orders and filters the employee table, shows the dialog modally, writes a password
// still being typed when it closes, and puts the table back in every case. Errors reach the operator.
void runChangePassword(QWidget* parent, dispatch::DispatchSession& session, Operator& op);

} // namespace quorvel::passwords::ui
