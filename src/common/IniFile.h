#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// An ini file read and written the way Windows' profile functions do it, so that files shared with the
// payroll office's other tools keep their meaning:
// - values are raw: everything after the first "=", with surrounding blanks trimmed; no quoting, escaping
//   or list splitting (which is why QSettings cannot be used);
// - section and key names match without regard to case; only the first section of a name counts;
// - lines starting with ";" are comments, and lines without "=" hold no key;
// - writing changes just the one line (or adds one), so every other section, key, comment and blank
//   line stays as it was.
// Changes are kept in memory until save(). A missing file reads as empty and is created by save().
// A file that is there but cannot be read as one (see TextFile::read), or is cut off (a section line
// without its "]", a last line without "=" or line break), raises QuorvelError "Cannot read file <path>:
// <why>" when it is opened, so that nothing is read from it or saved over it.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    // The section names in file order, as spelled in the file; a name repeated later counts once.
    QStringList sections() const;
    // The key names of the section in file order, as spelled in the file; empty when there is no section.
    QStringList sectionKeys(const QString& section) const;

    // Replaces the value in place, or appends the key at the end of its section, creating the section at
    // the end of the file. Raises QuorvelError for names or values that would break the file's layout
    // (line breaks, "=" in a key, "]" in a section).
    void write(const QString& section, const QString& key, const QString& value);

    // Writes through a temporary file in the same folder; raises QuorvelError "Cannot write file <path>".
    void save() const;

private:
    void checkNotCutOff(bool endsWithLineBreak) const;
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(const QString& section, const QString& key) const;
    void checkWritable(const QString& section, const QString& key, const QString& value) const;

    QString m_path;
    QStringList m_lines;
    bool m_hasByteOrderMark = false;
};

} // namespace quorvel
