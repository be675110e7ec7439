#pragma once

#include <QDialog>

namespace quorvel::dispatch {
struct PreflightFindings;
}

namespace quorvel::dispatch::ui {

// "Check before sending": what the check before a run found, with Continue and Cancel. Continue sends to
// everyone selected (the employees with problems fail or are skipped as they would have); Cancel leaves
// everything as it was, the send marks included.
class PreflightDialog final : public QDialog {
    Q_OBJECT
public:
    PreflightDialog(const PreflightFindings& findings, QWidget* parent = nullptr);

    // Employees named for each kind of problem before the rest are only counted; the details name all.
    static constexpr int namedPerKind = 20;
};

} // namespace quorvel::dispatch::ui
