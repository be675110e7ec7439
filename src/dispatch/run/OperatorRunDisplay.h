#pragma once

#include "dispatch/run/DispatchRunDisplay.h"

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// Shows a run's gauge through the operator's progress line, for a run without a window (the command
// line): the gauge label and the status panel become the progress status.
class OperatorRunDisplay final : public DispatchRunDisplay {
public:
    explicit OperatorRunDisplay(Operator& op) : m_operator(op) {}

    void showGauge(int maximum) override;
    void setGaugeLabel(const QString& text) override;
    void advanceGauge() override;
    void hideGauge() override {}
    void resetGauges() override { m_done = 0; }
    void setStatus(const QString& text) override;
    void setBusy(bool) override {}

private:
    Operator& m_operator;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

} // namespace quorvel::dispatch
