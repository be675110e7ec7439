/*
 * Shows a run's progress in a modeless gauge window (a label above a progress bar whose text is a
 * count), copies the count onto an optional bottom bar of the main window, forwards status text to
 * a callback and switches the application's wait cursor. showGauge sets the range and shows the
 * window centred on its parent, advanceGauge steps both bars by one, resetGauges returns them to
 * their minimum, and hideGauge only hides the window. showCount rebuilds the gauge's text after
 * every change of value or range. The busy flag keeps cursor overrides and restores paired, and
 * the destructor clears it before deleting the window.
 */
#include "dispatch/ui/WindowRunDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel::dispatch::ui {

namespace {

// A dialog closes on Escape; the gauge window passes the key on instead and stays.
class EscapeKey final : public QObject {
public:
    EscapeKey(QObject* parent, std::function<void()> pressed) : QObject(parent), m_pressed(std::move(pressed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every Escape press that reaches the window is consumed here, whether or not a callback
        // was given, so the dialog's own Escape handling never sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (m_pressed)
                m_pressed();
            return true;
        }
        // Other events go to the base filter, which lets them through unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

WindowRunDisplay::WindowRunDisplay(QWidget* parent, QProgressBar* bottomBar, StatusPanel statusPanel,
                                   std::function<void()> escape)
    : m_window(new QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)),
      Label1(new QLabel(QStringLiteral("Connecting to SMTP Server....."), m_window)),
      Gauge1(new QProgressBar(m_window)), m_bottomBar(bottomBar), m_statusPanel(std::move(statusPanel))
{
    // The filter is a child of the window, so it is deleted together with it.
    m_window->installEventFilter(new EscapeKey(m_window, std::move(escape)));
    m_window->setObjectName(QStringLiteral("TForm4"));
    m_window->setWindowTitle(QStringLiteral("Progress Bar"));
    m_window->setModal(false);
    Label1->setObjectName(QStringLiteral("Label1"));
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setFixedHeight(25);
    Gauge1->setTextVisible(true);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: navy; }"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(Label1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch();
    layout->addWidget(Gauge1);
    // Sets the count text before sizing, so the size hint takes the gauge's text into account.
    showCount();
    // At least 360 pixels wide, with the height the layout asks for; the fixed size keeps the
    // window from being resized.
    m_window->setFixedSize(std::max(360, m_window->sizeHint().width()), m_window->sizeHint().height());
}

WindowRunDisplay::~WindowRunDisplay()
{
    // Restores the cursor if the run left it busy, so a destroyed display never leaves the wait
    // cursor showing.
    setBusy(false);
    delete m_window;
}

void WindowRunDisplay::showCount()
{
    // A percentage stands at "0%" for the first 300 of 30,000: the count moves with every message.
    const QLocale numbers(QLocale::English);
    // With a value of 300 and a maximum of 30000 this gives "300 of 30,000"; a value below zero is
    // shown as 0.
    const QString count =
        QStringLiteral("%1 of %2")
            .arg(numbers.toString(std::max(0, Gauge1->value())), numbers.toString(Gauge1->maximum()));
    Gauge1->setFormat(count);
}

void WindowRunDisplay::showGauge(int maximum)
{
    // A negative maximum is clamped to 0; the bottom bar gets the same range, but its value only
    // follows on the next advance.
    Gauge1->setRange(0, std::max(0, maximum));
    Gauge1->setValue(0);
    if (m_bottomBar)
        m_bottomBar->setRange(0, std::max(0, maximum));
    showCount();
    // Centred on the parent every time it is shown; without a parent the window system places it.
    if (QWidget* parent = m_window->parentWidget())
        m_window->move(parent->geometry().center() - m_window->rect().center());
    m_window->show();
}

void WindowRunDisplay::setGaugeLabel(const QString& text)
{
    Label1->setText(text);
}

void WindowRunDisplay::advanceGauge()
{
    // QProgressBar ignores values outside its range, so advancing past the maximum leaves the
    // gauge at the maximum, and the bottom bar copies that value.
    Gauge1->setValue(Gauge1->value() + 1);
    if (m_bottomBar)
        m_bottomBar->setValue(Gauge1->value());
    showCount();
}

void WindowRunDisplay::hideGauge()
{
    // Range and value are kept; the next showGauge resets them.
    m_window->hide();
}

void WindowRunDisplay::resetGauges()
{
    Gauge1->setValue(Gauge1->minimum());
    if (m_bottomBar)
        m_bottomBar->setValue(m_bottomBar->minimum());
    showCount();
}

void WindowRunDisplay::setStatus(const QString& text)
{
    if (m_statusPanel)
        m_statusPanel(text);
}

void WindowRunDisplay::setBusy(bool busy)
{
    // Qt stacks override cursors, so repeated calls with the same state must do nothing for each
    // override to be matched by exactly one restore.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace quorvel::dispatch::ui
