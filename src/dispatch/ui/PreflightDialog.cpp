#include "dispatch/ui/PreflightDialog.h"

#include "dispatch/run/PreflightFindings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::dispatch::ui {

PreflightDialog::PreflightDialog(const PreflightFindings& findings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreflightDialog"));
    setWindowTitle(QStringLiteral("Check before sending"));
    auto* layout = new QVBoxLayout(this);
    auto* heading =
        new QLabel(findings.problems.isEmpty()
                       ? QStringLiteral("%1 employee(s) checked: no problems found.").arg(findings.employees)
                       : QStringLiteral("%1 of %2 employee(s) have problems. Continue sends to everyone "
                                        "selected; those with problems will fail or be skipped.")
                             .arg(findings.employeesWithProblems())
                             .arg(findings.employees),
                   this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* details = new QPlainTextEdit(this);
    details->setObjectName(QStringLiteral("findings"));
    details->setReadOnly(true);
    details->setPlainText(findings.lines().join(QLatin1Char('\n')));
    details->setMinimumSize(520, 160);
    layout->addWidget(details);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("continueButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Sending is the step that cannot be undone: Enter alone must not start it when there are problems.
    QPushButton* byDefault = findings.problems.isEmpty() ? go : cancel;
    byDefault->setDefault(true);
    byDefault->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace quorvel::dispatch::ui
