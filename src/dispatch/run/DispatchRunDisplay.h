#pragma once

#include <QString>

namespace quorvel::dispatch {

// What a dispatch run shows while it works: the "Progress Bar" gauge window with its label, the first
// panel of the dispatch window's status bar, and the busy cursor.
class DispatchRunDisplay {
public:
    virtual ~DispatchRunDisplay() = default;

    // Gauge from 0 to maximum, and the gauge window shown (not modal).
    virtual void showGauge(int maximum) = 0;
    virtual void setGaugeLabel(const QString& text) = 0;
    virtual void advanceGauge() = 0;
    virtual void hideGauge() = 0;
    // The gauge and the dispatch window's bottom progress bar back to their minimum.
    virtual void resetGauges() = 0;
    // The first status panel, e.g. "Sending To Employee(A-0001)" and "Send Completed".
    virtual void setStatus(const QString& text) = 0;
    virtual void setBusy(bool busy) = 0;
};

} // namespace quorvel::dispatch
