#pragma once

#include <QAbstractSpinBox>

namespace quorvel {

// The login's period box: six required digits "YYYYMM" with spin arrows. It does no arithmetic of its
// own: a step is asked of the owner, which applies the payroll rules (and their errors).
class PeriodSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit PeriodSpinBox(QWidget* parent = nullptr);

    // The text as shown, blanks included, so that characters 5 to 6 are where the operator sees them.
    QString periodText() const;
    void setPeriodText(const QString& text);

    void stepBy(int steps) override;
    // Wide enough for all six digits in the box's font, with its frame and arrows.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void stepRequested(int months);
    void entered();
    void left();

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace quorvel
