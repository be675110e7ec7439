#pragma once

#include "passwords/PasswordReset.h"

class QWidget;

namespace quorvel::passwords::ui {

// Runs a password reset for a window: with the wait cursor, the window disabled, and the window
// repainted between batches of employees (no input is taken meanwhile). A reset of thousands takes a
// while, and a window that stops painting looks hung to the operator, who then clicks again.
// Returns the employees whose record was written; errors are PasswordReset's.
class PaintedPasswordReset {
public:
    static constexpr int defaultBatchSize = 200;

    PaintedPasswordReset(QWidget& window, PasswordReset& reset, int batchSize = defaultBatchSize);

    QStringList reset(const QStringList& selection, const ResetChoice& choice);

private:
    QWidget& m_window;
    PasswordReset& m_reset;
    int m_batchSize;
};

} // namespace quorvel::passwords::ui
