#pragma once

#include <functional>

namespace quorvel::data {

// Lets the windows bound to a data set stop redrawing while code walks it, and redraw once afterwards.
// Suspensions nest; the refresh handler runs when the last one is lifted.
class DisplayUpdates {
public:
    void suspend() { ++m_depth; }
    void resume()
    {
        if (m_depth > 0 && --m_depth == 0 && m_onResume)
            m_onResume();
    }
    bool isSuspended() const { return m_depth > 0; }
    void setResumeHandler(std::function<void()> handler) { m_onResume = std::move(handler); }

private:
    int m_depth = 0;
    std::function<void()> m_onResume;
};

// Suspends for one scope.
class DisplayUpdatesSuspended {
public:
    explicit DisplayUpdatesSuspended(DisplayUpdates& updates) : m_updates(updates) { m_updates.suspend(); }
    ~DisplayUpdatesSuspended() { m_updates.resume(); }
    DisplayUpdatesSuspended(const DisplayUpdatesSuspended&) = delete;
    DisplayUpdatesSuspended& operator=(const DisplayUpdatesSuspended&) = delete;

private:
    DisplayUpdates& m_updates;
};

} // namespace quorvel::data
