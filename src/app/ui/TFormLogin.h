#pragma once

#include "app/LoginFlow.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quorvel {

class CompanySession;
class Operator;
class PeriodSpinBox;

namespace dispatch {
class TForm1;
}

// The login dialog: user ID, password, payroll period and pay cycle. Created once per run and shown
// again for every company; the rules live in LoginFlow, this class binds them to the controls.
class TFormLogin : public QDialog {
    Q_OBJECT
public:
    TFormLogin(CompanySession& session, Operator& op, QWidget* parent = nullptr);

    // Shows the dialog modally; true when the operator logged in, and then the dispatch window holds
    // the login's values.
    bool GetLogin(const QString& companyName, dispatch::TForm1& dispatchWindow);

    const LoginFlow& flow() const { return m_flow; }
    bool CanLogin() const { return m_flow.canLogin(); }

    // The controls, for the company window's tests.
    QLineEdit* userIdBox() const { return Edit1; }
    QLineEdit* passwordBox() const { return Edit2; }
    PeriodSpinBox* periodBox() const { return MaskEdit1; }
    QComboBox* cycleBox() const { return ComboBox1; }
    QPushButton* loginButton() const { return BitBtn1; }
    QPushButton* logoutButton() const { return BitBtn2; }

public Q_SLOTS:
    void done(int result) override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    void Edit1Exit();
    void MaskEdit1Enter();
    void MaskEdit1Exit();
    void stepPeriod(int months);
    void setCycle(const QString& cycle);

    CompanySession& m_session;
    Operator& m_operator;
    LoginFlow m_flow;
    QString m_companyName;
    dispatch::TForm1* m_dispatchWindow = nullptr;
    bool m_closing = false;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr; // user ID
    QLineEdit* Edit2 = nullptr; // password
    PeriodSpinBox* MaskEdit1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Login"
    QPushButton* BitBtn2 = nullptr; // "&Logout"
};

} // namespace quorvel
