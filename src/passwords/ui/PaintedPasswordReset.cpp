#include "passwords/ui/PaintedPasswordReset.h"

#include "widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>

namespace quorvel::passwords::ui {

PaintedPasswordReset::PaintedPasswordReset(QWidget& window, PasswordReset& reset, int batchSize)
    : m_window(window), m_reset(reset), m_batchSize(std::max(1, batchSize))
{
}

QStringList PaintedPasswordReset::reset(const QStringList& selection, const ResetChoice& choice)
{
    const widgets::WaitCursor wait;
    m_window.setEnabled(false);
    const auto enable = qScopeGuard([this] { m_window.setEnabled(true); });
    QStringList written;
    for (qsizetype from = 0; from < selection.size(); from += m_batchSize) {
        // Shows the cursor and the disabled window at once, then keeps the window drawn.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        written += m_reset.reset(selection.mid(from, m_batchSize), choice);
    }
    return written;
}

} // namespace quorvel::passwords::ui
