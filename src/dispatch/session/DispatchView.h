#pragma once

#include <QString>

namespace quorvel::dispatch {

// What the show sequence puts on the dispatch window as it goes. The command line runs the same
// sequence without a window and passes none.
class DispatchView {
public:
    virtual ~DispatchView() = default;

    // The folder label: "Temp Folder : " followed by the settings folder.
    virtual void showTempFolder(const QString& caption) = 0;
    // Status bar panel 1 to 4.
    virtual void showStatus(int panel, const QString& text) = 0;
    // Lets Shift-click add a range of rows to the selection list.
    virtual void allowRangeSelection() = 0;
};

} // namespace quorvel::dispatch
