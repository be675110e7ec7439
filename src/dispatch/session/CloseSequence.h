#pragma once

namespace quorvel::dispatch {

class DispatchSession;

// What the dispatch window does when it closes, in its fixed order: the template block (both templates
// saved, the run's work files deleted; any failure ends the block without a word), the settings block
// (every stored key written; a failure is shown once through the operator), then the window's tables
// and statements closed. Templates and settings that the showing did not read for this company are not
// saved: what memory holds then is defaults, which would overwrite the company's own.
class CloseSequence {
public:
    explicit CloseSequence(DispatchSession& session) : m_session(session) {}

    void run();

private:
    void saveTemplates();
    void saveSettings();
    void closeTables();

    DispatchSession& m_session;
};

} // namespace quorvel::dispatch
