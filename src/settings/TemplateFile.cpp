/*
 * Wraps TextFile for one template path: load returns only the lines, or nothing when TextFile
 * reports no content, and save writes the list as given.
 */
#include "settings/TemplateFile.h"

#include "common/TextFile.h"

namespace quorvel::settings {

TemplateFile::TemplateFile(QString path) : m_path(std::move(path)) {}

std::optional<QStringList> TemplateFile::load() const
{
    // The lines are moved out of the temporary read result instead of being copied.
    if (auto content = TextFile(m_path).read())
        return std::move(content->lines);
    return std::nullopt;
}

void TemplateFile::save(const QStringList& lines) const
{
    TextFile(m_path).write(lines);
}

} // namespace quorvel::settings
