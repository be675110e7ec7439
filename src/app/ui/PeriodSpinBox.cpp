#include "app/ui/PeriodSpinBox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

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

QSize PeriodSpinBox::sizeHint() const
{
    ensurePolished();
    // The base class sizes the box from its value texts, which a box without values does not have.
    const QFontMetrics metrics(fontMetrics());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // The line edit keeps a margin of 2 pixels on each side and room for the cursor.
    const QSize text(6 * digit + 2 * 2 + 2, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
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
