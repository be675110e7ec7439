#pragma once

namespace quorvel::dispatch {

class DispatchSession;
class DispatchView;

// What the dispatch window does each time it is shown after a login, in its fixed order: the payslip
// encryption switch, the settings folder, the message templates, the settings file, the status bar,
// the payslip table's document column, the window's tables, the recipient list and the company logo.
//
// Every showing starts from an empty recipient list and the settings of a company without a settings
// file. A step that fails stops the showing there with its error; the steps before it keep their
// effect, and the list stays empty. A "RELAY_INTERVAL" or "PROTOCOL" that is not a decimal integer is
// such a failure; the settings then count as not read, and the close sequence leaves the file alone.
class ShowSequence {
public:
    explicit ShowSequence(DispatchSession& session, DispatchView* view = nullptr)
        : m_session(session), m_view(view)
    {
    }

    void run();

private:
    void startFromNothing();
    void applyPayslipEncryptionSwitch();
    void prepareSettingsFolder();
    void loadTemplates();
    void readSettings();
    void checkPayslipDocumentColumn();
    void openTables();
    void findLogo();

    DispatchSession& m_session;
    DispatchView* m_view;
};

} // namespace quorvel::dispatch
