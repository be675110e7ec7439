/*
 * Uses the office's e-leave notice file when TemplateFile loads it, otherwise the built-in notice
 * naming hrPortal.
 */
#include "dispatch/templates/ELeaveNotice.h"

#include "dispatch/templates/DefaultTexts.h"
#include "settings/TemplateFile.h"

namespace quorvel::dispatch {

QStringList loadELeaveNotice(const QString& cFILENAME, const QString& hrPortal)
{
    if (std::optional<QStringList> lines = settings::TemplateFile(cFILENAME).load())
        return *lines;
    return DefaultTexts::eLeaveNotice(hrPortal);
}

} // namespace quorvel::dispatch
