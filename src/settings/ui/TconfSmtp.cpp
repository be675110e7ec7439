/*
 * Wraps a SmtpServerFields in a fixed-size dialog. load hands the fields a MailServerForm built
 * from the settings, and copyBackTo writes the fields' form back only when this showing ended
 * through saveAndClose. That slot first runs checkStorablePassword on the password box. On a
 * QuorvelError it shows the error and keeps the dialog open.
 */
#include "settings/ui/TconfSmtp.h"

#include "common/QuorvelError.h"
#include "settings/ToggleScramble.h"
#include "settings/ui/DialogPlacement.h"
#include "settings/ui/SmtpServerFields.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel::settings::ui {

TconfSmtp::TconfSmtp(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Mail Server Configuration"));
    auto* layout = new QVBoxLayout(this);
    m_fields = new SmtpServerFields;
    layout->addWidget(m_fields);

    m_save = new QPushButton(QStringLiteral("Save && Close"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TconfSmtp::saveAndClose);

    makeFixedSizeDialog(*this);
}

void TconfSmtp::load(const DispatchSettings& settings)
{
    m_fields->setForm(MailServerForm::fromSettings(settings));
}

bool TconfSmtp::copyBackTo(DispatchSettings& settings) const
{
    if (m_isSave)
        m_fields->form().copyBackTo(settings);
    return m_isSave;
}

void TconfSmtp::saveAndClose()
{
    // Refused here, while the operator can still change it, rather than when the settings are written.
    try {
        checkStorablePassword(m_fields->edtPassword()->text());
    } catch (const QuorvelError& e) {
        // The dialog stays open with focus on the password box and m_isSave still false, so
        // copyBackTo writes nothing.
        QMessageBox::warning(this, windowTitle(), e.text());
        m_fields->edtPassword()->setFocus();
        return;
    }
    m_isSave = true;
    accept();
}

void TconfSmtp::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // Cleared on each program-initiated show, so a reused dialog needs a fresh save.
        m_isSave = false;
        centreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

} // namespace quorvel::settings::ui
