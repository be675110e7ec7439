#include "settings/LotusNoteForm.h"

namespace quorvel::settings {

LotusNoteForm LotusNoteForm::fromSettings(const DispatchSettings& settings)
{
    LotusNoteForm form;
    form.datapath = settings.datapath;
    form.smtpip = settings.smtpip;
    form.MAILFILE = settings.MAILFILE;
    form.UserPass = settings.UserPass;
    form.confirmPassword = settings.UserPass;
    return form;
}

void LotusNoteForm::copyBackTo(DispatchSettings& settings) const
{
    settings.UserPass = UserPass;
    settings.datapath = datapath;
    settings.smtpip = smtpip;
    settings.MAILFILE = MAILFILE;
}

} // namespace quorvel::settings
