#pragma once

#include "passwords/PasswordReset.h"

class QWidget;

namespace quorvel::passwords::ui {

// Runs a password reset for a window: with the wait cursor, the window held, and a progress window that
// counts "n of N" after each batch and offers Cancel. A reset of thousands takes a while; a window that
// stops painting looks hung to the operator, who then clicks again. Cancel stops after the batch being
// written, which is kept.
class PaintedPasswordReset {
public:
    PaintedPasswordReset(QWidget& window, PasswordReset& reset);

    // Returns the employees whose record was written; errors are PasswordReset's.
    QStringList reset(const QStringList& selection, const ResetChoice& choice);

    // After a cancelled reset, what was done and what was not, for the operator; empty otherwise.
    const QString& cancelledText() const { return m_cancelledText; }

private:
    QWidget& m_window;
    PasswordReset& m_reset;
    QString m_cancelledText;
};

} // namespace quorvel::passwords::ui
