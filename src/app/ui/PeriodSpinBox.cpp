#include "app/ui/PeriodSpinBox.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace quorvel {

namespace {
// Leaving for another window (a message box) or a popup is not leaving the box.
bool movesWithinTheWindow(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}
} // namespace

PeriodSpinBox::PeriodSpinBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setInputMask(QStringLiteral("999999"));
    setKeyboardTracking(false);
}

QString PeriodSpinBox::periodText() const
{
    return lineEdit()->displayText();
}

void PeriodSpinBox::setPeriodText(const QString& text)
{
    lineEdit()->setText(text);
}

void PeriodSpinBox::stepBy(int steps)
{
    if (steps != 0)
        Q_EMIT stepRequested(steps > 0 ? 1 : -1);
}

void PeriodSpinBox::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    if (movesWithinTheWindow(event))
        Q_EMIT entered();
}

void PeriodSpinBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (movesWithinTheWindow(event))
        Q_EMIT left();
}

} // namespace quorvel
