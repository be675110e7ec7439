#include "dispatch/ui/TForm1.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quorvel::dispatch {

TForm1::TForm1(Operator& op, QWidget* parent) : QDialog(parent), m_operator(op)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(900, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    m_administrator = m_menuBar->addMenu(QStringLiteral("Administrator"));
    layout->setMenuBar(m_menuBar);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setVisible(false);

    layout->addStretch(1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < statusPanels; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        StatusBar1->addWidget(m_panels[i], i == statusPanels - 1 ? 1 : 0);
    }
    layout->addWidget(StatusBar1);
}

void TForm1::applyLogin(const LoginResult& login)
{
    m_userid = login.userid;
    Edit1->setText(login.period);
    setWindowTitle(login.caption);
    m_panels[periodPanel - 1]->setText(login.periodStatus);
    m_isHideWage = login.isHideWage;
    m_cycle = login.cycle;
    if (login.queryid)
        m_queryid = *login.queryid;
}

QString TForm1::period() const
{
    return Edit1->text();
}

QString TForm1::statusText(int panel) const
{
    if (panel < 1 || panel > statusPanels)
        return {};
    return m_panels[panel - 1]->text();
}

} // namespace quorvel::dispatch
