/*
 * Shows what the check before a run found, and lets the operator continue or cancel. The heading
 * gives the counts. A read-only box below it lists the problems, naming at most namedPerKind
 * employees for each kind. Only when there are problems, a hidden box holds every line and a
 * button toggles it. Which button Enter presses depends on whether anything was found.
 */
#include "dispatch/ui/PreflightDialog.h"

#include "dispatch/run/PreflightFindings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::dispatch::ui {

PreflightDialog::PreflightDialog(const PreflightFindings& findings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreflightDialog"));
    setWindowTitle(QStringLiteral("Check before sending"));
    // English grouping for the counts, whatever the system locale: 1234 employees reads "1,234".
    const QLocale numbers(QLocale::English);
    auto* layout = new QVBoxLayout(this);
    // The heading is the closing count; the text under it does not say it again.
    auto* heading =
        new QLabel(findings.problems.isEmpty()
                       ? QStringLiteral("%1 employee(s) checked: no problems found.")
                             .arg(numbers.toString(findings.employees))
                       : QStringLiteral("%1 of %2 employee(s) have problems. Continue sends to everyone "
                                        "selected; those with problems will fail or be skipped.")
                             .arg(numbers.toString(findings.employeesWithProblems()),
                                  numbers.toString(findings.employees)),
                   this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* summary = new QPlainTextEdit(this);
    summary->setObjectName(QStringLiteral("findings"));
    summary->setReadOnly(true);
    summary->setPlainText(findings.summaryLines(namedPerKind).join(QLatin1Char('\n')));
    summary->setMinimumSize(520, 160);
    layout->addWidget(summary);
    auto* buttons = new QDialogButtonBox(this);
    // Every employee of every kind, for the operator who wants to go through them.
    if (!findings.problems.isEmpty()) {
        auto* details = new QPlainTextEdit(this);
        details->setObjectName(QStringLiteral("details"));
        details->setReadOnly(true);
        details->setPlainText(findings.lines().join(QLatin1Char('\n')));
        details->setMinimumHeight(160);
        // Hidden at first, so the dialog opens at the summary's size; adjustSize after each toggle
        // grows or shrinks the dialog to fit.
        details->hide();
        layout->addWidget(details);
        QPushButton* show = buttons->addButton(QStringLiteral("Show &Details"), QDialogButtonBox::ActionRole);
        show->setObjectName(QStringLiteral("detailsButton"));
        // Not auto-default, so giving this button focus does not make Enter toggle the details
        // instead of pressing the chosen default.
        show->setAutoDefault(false);
        connect(show, &QPushButton::clicked, this, [this, details, show] {
            details->setVisible(!details->isVisible());
            show->setText(details->isVisible() ? QStringLiteral("Hide &Details")
                                               : QStringLiteral("Show &Details"));
            adjustSize();
        });
    }
    QPushButton* go = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("continueButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Sending is the step that cannot be undone: Enter alone must not start it when there are problems.
    QPushButton* byDefault = findings.problems.isEmpty() ? go : cancel;
    byDefault->setDefault(true);
    // Focus starts on the same button, so the keyboard begins where Enter would act.
    byDefault->setFocus();
    // Continue has AcceptRole and Cancel has RejectRole, so the box's two signals close the dialog
    // with accept or reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace quorvel::dispatch::ui
