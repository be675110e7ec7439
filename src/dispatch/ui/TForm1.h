#pragma once

#include "app/LoginResult.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// The dispatch window, shown modally once a user has logged in to a company. Created once per run and
// reused for every later company; it holds the login's values for everything the menu starts.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    static constexpr int statusPanels = 4;
    static constexpr int periodPanel = 2; // 1-based, as the payroll office counts the panels

    explicit TForm1(Operator& op, QWidget* parent = nullptr);

    // Takes over a login's values, in the order the login hands them over.
    void applyLogin(const LoginResult& login);

    const QString& userid() const { return m_userid; }
    QString period() const;
    const QString& cycle() const { return m_cycle; }
    const QString& isHideWage() const { return m_isHideWage; }
    const QString& queryid() const { return m_queryid; }
    QString statusText(int panel) const;
    QMenu* administratorMenu() const { return m_administrator; }

protected:
    Operator& m_operator;

private:
    QString m_userid;
    QString m_cycle;
    QString m_isHideWage;
    QString m_queryid;
    QLineEdit* Edit1 = nullptr; // the payroll period, hidden
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_administrator = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* m_panels[statusPanels] = {};
};

} // namespace quorvel::dispatch
