#pragma once

#include <QString>

namespace quorvel {

// The small window that tells the operator a list is being loaded. Loads block the interface thread,
// so an implementation must draw itself before returning from ShowProgressMessage.
class ProgressMessage {
public:
    virtual ~ProgressMessage() = default;

    // count is the length of the bar; nothing advances it, so any static bar does.
    virtual void ShowProgressMessage(int count, const QString& text) = 0;
    virtual void CloseProgressMessage() = 0;
};

// Shows the window for one scope, so that a failing load closes it too.
class ProgressMessageShown {
public:
    ProgressMessageShown(ProgressMessage* window, int count, const QString& text) : m_window(window)
    {
        if (m_window)
            m_window->ShowProgressMessage(count, text);
    }
    ~ProgressMessageShown()
    {
        if (m_window)
            m_window->CloseProgressMessage();
    }
    ProgressMessageShown(const ProgressMessageShown&) = delete;
    ProgressMessageShown& operator=(const ProgressMessageShown&) = delete;

private:
    ProgressMessage* m_window;
};

} // namespace quorvel
