/*
 * Binds the login dialog's controls to a LoginFlow. The constructor builds the ID, password,
 * period and cycle controls and routes their edits, focus changes and keys to the flow. GetLogin
 * primes the flow, fills the controls from the values it shows and runs the dialog modally; its
 * answer is the flow's canLogin once the dialog has closed. Every close goes through done, which
 * asks the flow for the final result, hands an accepted login to the dispatch window and runs only
 * once per showing.
 */
#include "app/ui/TFormLogin.h"

#include "app/ApplicationTitle.h"
#include "app/CompanySession.h"
#include "app/ui/PeriodSpinBox.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "dispatch/ui/TForm1.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// Called only for FocusOut events, whose objects are QFocusEvents. Focus moving to another window
// or to a popup does not count as leaving a control.
bool movesWithinTheWindow(const QEvent* event)
{
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
} // namespace

// The service ID and password are read from the installation's settings once, when the dialog is
// constructed.
TFormLogin::TFormLogin(CompanySession& session, Operator& op, QWidget* parent)
    : QDialog(parent), m_session(session), m_operator(op),
      m_flow(session, session.installation().settings().serviceId,
             session.installation().settings().servicePassword)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Login"));

    GroupBox1 = new QGroupBox(QStringLiteral("Log in Enrty"), this);
    auto* grid = new QGridLayout(GroupBox1);

    Edit1 = new QLineEdit(QStringLiteral("MASTER"), GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(8);
    // textEdited fires only on typing, so the setText here does not re-enter. The cursor is
    // restored: typing "c" in "AB|" leaves the caret after "C", not at the end.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = Edit1->cursorPosition();
            Edit1->setText(upper);
            Edit1->setCursorPosition(cursor);
        }
    });

    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(12);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    MaskEdit1 = new PeriodSpinBox(GroupBox1);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    connect(MaskEdit1, &PeriodSpinBox::stepRequested, this, &TFormLogin::stepPeriod);
    connect(MaskEdit1, &PeriodSpinBox::entered, this, &TFormLogin::MaskEdit1Enter);
    connect(MaskEdit1, &PeriodSpinBox::left, this, &TFormLogin::MaskEdit1Exit);

    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // With NoInsert, a cycle typed that is not in the list stays as edit text and is not added to
    // the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion takes the first Enter for itself when the cycle is selected (as Tab leaves it):
    // Enter must log in. A cycle is one character, so completion saves no typing.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->addItems({QStringLiteral("E"), QStringLiteral("M"), QStringLiteral("B"), QStringLiteral("S"),
                         QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5")});

    grid->addWidget(new QLabel(QStringLiteral("ID :"), GroupBox1), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Password : "), GroupBox1), 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Period : "), GroupBox1), 2, 0);
    grid->addWidget(MaskEdit1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("/"), GroupBox1), 2, 2);
    grid->addWidget(ComboBox1, 2, 3);

    BitBtn1 = new QPushButton(QStringLiteral("&Login"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Logout"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Logout is not auto-default, so Enter goes to Login.
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormLogin::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormLogin::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    // Page Up and Page Down belong to the whole dialog, before whichever control has the focus.
    installEventFilter(this);
    // The filter covers every child that exists at this point, so Page Up and Page Down reach it
    // before the focused control does.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TFormLogin::GetLogin(const QString& companyName, dispatch::TForm1& dispatchWindow)
{
    m_companyName = companyName;
    m_dispatchWindow = &dispatchWindow;
    // The flow is primed before FormShow reads its values, and m_closing is cleared before exec so
    // that done can run for this showing.
    m_flow.beginGetLogin();
    FormShow();
    m_closing = false;
    exec();
    // The dispatch window is held only while the dialog runs.
    m_dispatchWindow = nullptr;
    return m_flow.canLogin();
}

void TFormLogin::FormShow()
{
    const LoginFlow::Shown shown = m_flow.show();
    setCycle(shown.cycle);
    Edit2->setText(shown.password);
    MaskEdit1->setPeriodText(shown.period);
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFormLogin::setCycle(const QString& cycle)
{
    ComboBox1->setEditText(cycle);
}

void TFormLogin::Edit1Exit()
{
    try {
        // A choice returned for the ID replaces the period and the cycle; no choice leaves them as
        // typed.
        if (const auto choice = m_flow.leaveUserId(Edit1->text())) {
            MaskEdit1->setPeriodText(choice->period);
            setCycle(choice->cycle);
        }
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
}

void TFormLogin::MaskEdit1Enter()
{
    m_flow.enterPeriod(MaskEdit1->periodText());
}

void TFormLogin::MaskEdit1Exit()
{
    // A non-empty message means the period was refused: the operator is told, and the box takes
    // the flow's replacement text.
    const LoginFlow::PeriodLeft left = m_flow.leavePeriod(MaskEdit1->periodText());
    if (left.message.isEmpty())
        return;
    m_operator.inform(left.message, applicationTitle());
    MaskEdit1->setPeriodText(left.text);
}

void TFormLogin::stepPeriod(int months)
{
    try {
        // The month arithmetic and its errors belong to LoginFlow::stepPeriod; when it throws, the
        // text stays unchanged.
        MaskEdit1->setPeriodText(LoginFlow::stepPeriod(MaskEdit1->periodText(), months));
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
}

void TFormLogin::BitBtn1Click()
{
    try {
        const LoginCheck::Verdict verdict =
            m_flow.attempt(Edit1->text(), Edit2->text(), MaskEdit1->periodText());
        // A refused login only shows the verdict's message; the dialog stays open unless the flow
        // asks to close.
        if (!verdict.accepted)
            m_operator.inform(verdict.message, applicationTitle());
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
    // Checked even after an error, so the flow alone decides whether the attempt ends the dialog.
    if (m_flow.closeRequested())
        done(QDialog::Accepted);
}

void TFormLogin::reject()
{
    // The flow is logged out first; done then runs the same close path as every other exit.
    m_flow.logout();
    done(QDialog::Rejected);
}

void TFormLogin::done(int)
{
    // A second call before GetLogin runs the dialog again returns at once, so the flow's close
    // runs once per showing.
    if (m_closing)
        return;
    m_closing = true;
    const std::optional<LoginResult> result =
        m_flow.close(Edit1->text(), MaskEdit1->periodText(), ComboBox1->currentText(), m_companyName);
    if (result && m_dispatchWindow)
        m_dispatchWindow->applyLogin(*result);
    // The int argument is ignored: even done(Accepted) from Login ends as Rejected when the flow's
    // close gives no result.
    QDialog::done(result ? QDialog::Accepted : QDialog::Rejected);
}

bool TFormLogin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Page Up steps one month forward and Page Down one back, whatever control has focus; the
        // key is consumed so that control does not act on it too.
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            stepPeriod(key == Qt::Key_PageUp ? 1 : -1);
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // Leaving the ID is skipped while the dialog is closing and when focus goes to another
        // window.
        if (watched == Edit1 && !m_closing && movesWithinTheWindow(event))
            Edit1Exit();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == Edit1 || watched == Edit2) {
            auto* box = static_cast<QLineEdit*>(watched);
            // The zero timer runs selectAll after the line edit has handled the click itself. With
            // the box as the context object, the call is dropped if the box is gone.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvel
