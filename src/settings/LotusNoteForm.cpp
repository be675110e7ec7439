/*
 * Copies the Lotus Notes tab's fields from the settings into a form and back.
 */
#include "settings/LotusNoteForm.h"

namespace quorvel::settings {

LotusNoteForm LotusNoteForm::fromSettings(const DispatchSettings& settings)
{
    LotusNoteForm form;
    form.datapath = settings.datapath;
    form.smtpServer = settings.smtpServer;
    form.MAILFILE = settings.MAILFILE;
    form.smtpPassword = settings.smtpPassword;
    // The confirmation starts out equal to the password, so isPasswordConfirmed holds until one of
    // the two is edited.
    form.confirmPassword = settings.smtpPassword;
    return form;
}

void LotusNoteForm::copyBackTo(DispatchSettings& settings) const
{
    // copyBackTo does not test isPasswordConfirmed itself, and the confirmation is never stored.
    settings.smtpPassword = smtpPassword;
    settings.datapath = datapath;
    settings.smtpServer = smtpServer;
    settings.MAILFILE = MAILFILE;
}

} // namespace quorvel::settings
