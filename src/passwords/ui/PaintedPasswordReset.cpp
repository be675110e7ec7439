/*
 * Wraps PasswordReset::reset for a window. It disables the window, shows the wait cursor and a
 * progress dialog fed by the reset's progress callback, and afterwards builds the cancellation
 * message from the last count reported.
 */
#include "passwords/ui/PaintedPasswordReset.h"

#include "widgets/WaitCursor.h"
#include "widgets/WorkProgressDialog.h"

#include <QLocale>
#include <QScopeGuard>
#include <QWidget>

namespace quorvel::passwords::ui {

PaintedPasswordReset::PaintedPasswordReset(QWidget& window, PasswordReset& reset)
    : m_window(window), m_reset(reset)
{
}

QStringList PaintedPasswordReset::reset(const QStringList& selection, const ResetChoice& choice)
{
    // Cleared first, so a message from an earlier cancelled run is never shown again.
    m_cancelledText.clear();
    const widgets::WaitCursor wait;
    // Held: no second click while it runs. The progress window is a window of its own, so its Cancel
    // stays usable.
    m_window.setEnabled(false);
    // The guard re-enables the window on every exit, including when the reset throws.
    const auto enable = qScopeGuard([this] { m_window.setEnabled(true); });
    widgets::WorkProgressDialog progress(&m_window, QStringLiteral("Change Password"),
                                         QStringLiteral("Resetting passwords"), true);
    qsizetype done = 0;
    const QStringList written =
        m_reset.reset(selection, choice, [&progress, &done](qsizetype doneSoFar, qsizetype total) {
            done = doneSoFar;
            return progress.advance(doneSoFar, total);
        });
    // A cancel after the last batch leaves nothing undone, so no message is built. For example,
    // with 1,200 selected in batches of 500 and a stop after the second batch, done is 1,000 and
    // 200 keep their passwords.
    if (progress.cancelled() && done < selection.size()) {
        const QLocale locale;
        m_cancelledText = QStringLiteral("The reset was cancelled after %1 employees: their passwords were "
                                         "reset; the other %2 keep their passwords.")
                              .arg(widgets::WorkProgressDialog::countText(done, selection.size()),
                                   locale.toString(selection.size() - done));
    }
    return written;
}

} // namespace quorvel::passwords::ui
