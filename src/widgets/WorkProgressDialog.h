#pragma once

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace quorvel::widgets {

// The progress window of a long piece of work done on the window's thread between repaints: a label
// "Resetting passwords: 1,500 of 29,998", a bar, and Cancel when the work can stop between its steps.
// It shows at once, with the wait cursor, and closes with the object.
class WorkProgressDialog {
public:
    WorkProgressDialog(QWidget* parent, const QString& caption, const QString& what, bool cancellable);
    ~WorkProgressDialog();
    WorkProgressDialog(const WorkProgressDialog&) = delete;
    WorkProgressDialog& operator=(const WorkProgressDialog&) = delete;

    // Counts in units of perUnit named unit: "Opening message: 120 of 270 MB" for (1 << 20, "MB").
    void setUnit(qint64 perUnit, const QString& unit);
    // Names what the work does from the next advance on: the work has moved on to another step.
    void setWhat(const QString& what) { m_what = what; }
    // Shows done of total and lets the window's events run (Cancel among them); false once Cancel was
    // pressed.
    bool advance(qint64 done, qint64 total);
    bool cancelled() const;
    QString labelText() const;

    // "1,500 of 29,998" in the operator's locale.
    static QString countText(qint64 done, qint64 total);

private:
    QString m_what;
    qint64 m_perUnit = 1;
    QString m_unit;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace quorvel::widgets
