#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// A line-oriented text file as the settings files are kept: read from UTF-8 (with or without a byte
// order mark) or, when the bytes are not valid UTF-8, from Windows-1252, which is what files written on
// the payroll office's Windows machines hold; written as UTF-8 with CR LF after every line.
class TextFile {
public:
    struct Content {
        QStringList lines;
        bool hasByteOrderMark = false;
        bool endsWithLineBreak = true; // false when the last line has none (hand-edited or cut off)
    };

    explicit TextFile(QString path);

    const QString& path() const { return m_path; }

    // Nothing when the file is not there. A file that is there but cannot be read (a folder, no read
    // permission) or is no text (UTF-16, binary data such as NUL bytes) raises QuorvelError
    // "Cannot read file <path>: <why>": treating it as empty would let the next save replace what it
    // holds.
    std::optional<Content> read() const;

    // Replaces the file through a temporary file in the same folder, so a failure never leaves it
    // half-written; the new file is readable by its owner only (mode 0600), as settings and templates
    // may hold the mail password and personal text. Raises QuorvelError "Cannot write file <path>" on any
    // failure.
    void write(const QStringList& lines, bool withByteOrderMark = false) const;

    static QString decode(QByteArrayView bytes);
    // Splits at CR LF, LF or a lone CR; a final line break does not start another line.
    static QStringList splitLines(const QString& text);

private:
    void checkIsText(QByteArrayView bytes) const;

    QString m_path;
};

} // namespace quorvel
