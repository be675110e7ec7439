#pragma once

#include "dispatch/run/DispatchRunDisplay.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

namespace quorvel::dispatch::ui {

// The dispatch window's display of a run: the "Progress Bar" gauge window (label on top, navy gauge along
// the bottom), the first status panel and the window's bottom progress bar, and the busy cursor.
class WindowRunDisplay final : public DispatchRunDisplay {
public:
    using StatusPanel = std::function<void(const QString& text)>;

    // escape: called when Escape is pressed in the gauge window, which stays open.
    WindowRunDisplay(QWidget* parent, QProgressBar* bottomBar, StatusPanel statusPanel,
                     std::function<void()> escape = {});
    ~WindowRunDisplay() override;
    WindowRunDisplay(const WindowRunDisplay&) = delete;
    WindowRunDisplay& operator=(const WindowRunDisplay&) = delete;

    void showGauge(int maximum) override;
    void setGaugeLabel(const QString& text) override;
    void advanceGauge() override;
    void hideGauge() override;
    void resetGauges() override;
    void setStatus(const QString& text) override;
    void setBusy(bool busy) override;

    QDialog* gaugeWindow() const { return m_window; }

private:
    // The gauge's text: how many of the run's messages are done, "301 of 30,000".
    void showCount();

    QDialog* m_window;
    QLabel* Label1;
    QProgressBar* Gauge1;
    QProgressBar* m_bottomBar;
    StatusPanel m_statusPanel;
    bool m_busy = false;
};

} // namespace quorvel::dispatch::ui
