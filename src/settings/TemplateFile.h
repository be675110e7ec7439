#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::settings {

// A message template file: plain text lines. Read as UTF-8, or as Windows-1252 when the bytes are not
// valid UTF-8 (templates typed on the office's Windows machines); written as UTF-8 with CR LF after
// every line, through a temporary file so that a failed save leaves the old template intact.
class TemplateFile {
public:
    explicit TemplateFile(QString path);

    const QString& path() const { return m_path; }

    // Nothing when the file is not there, so the caller can choose its default lines. A file that is
    // there but cannot be read raises QuorvelError.
    std::optional<QStringList> load() const;

    // Raises QuorvelError "Cannot write file <path>".
    void save(const QStringList& lines) const;

private:
    QString m_path;
};

} // namespace quorvel::settings
