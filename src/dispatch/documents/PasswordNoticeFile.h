#pragma once

#include <QString>

namespace quorvel::dispatch {

// The text file that carries an employee's password to them as a mail attachment.
class PasswordNoticeFile {
public:
    explicit PasswordNoticeFile(QString path);

    const QString& path() const { return m_path; }

    // Replaces the file with the notice: UTF-8, CR LF after every line (lone CR or LF in the content
    // become CR LF too, and a last line without a break gets one). The file is created readable by the
    // owner only (mode 0600) because it holds a password in the clear, and never through a link left at
    // its path. Raises QuorvelError "Cannot write file <path>".
    void write(const QString& content) const;

private:
    QString m_path;
};

} // namespace quorvel::dispatch
