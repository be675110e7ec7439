/*
 * Keeps an ini file as its list of lines and answers every read and write by scanning them, so the
 * text comes back unchanged except for the one line a write touches. The constructor loads the
 * lines through TextFile and rejects cut-off files. findSection, sectionEnd and findKey locate
 * lines by case-insensitive name, taking the first match. write checks its input, then edits,
 * inserts or appends lines, and save writes the whole list back with the byte order mark it was
 * read with.
 */
#include "common/IniFile.h"

#include "common/QuorvelError.h"
#include "common/TextFile.h"

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

bool isBlank(QChar c)
{
    // The ASCII blank set rather than QChar::isSpace, so a no-break space or other Unicode space
    // stays part of a name or value.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A header needs a leading "[" and some "]"; the name lies between "[" and the last "]", trimmed,
// so "[ Pay ] x" gives "Pay", and a "[" line without "]" gives nothing, which checkNotCutOff
// relies on.
std::optional<QString> sectionName(const QString& line)
{
    const QStringView trimmed = trimBlanks(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimBlanks(trimmed.mid(1, close - 1)).toString();
}

struct Entry {
    QStringView key;
    qsizetype valueStart = 0; // index in the line of the first character after "=" and its blanks
};

// The split is at the first "=", so a value may hold "=" itself: "Path = a=b" gives key "Path" and
// value "a=b". valueStart indexes the untrimmed line, so write can keep everything before it.
std::optional<Entry> parseEntry(const QString& line)
{
    const QStringView trimmed = trimBlanks(line);
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    Entry entry;
    entry.key = trimBlanks(QStringView(line).left(equals));
    if (entry.key.isEmpty())
        return std::nullopt;
    entry.valueStart = equals + 1;
    while (entry.valueStart < line.size() && isBlank(line.at(entry.valueStart)))
        ++entry.valueStart;
    return entry;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    // When read gives nothing the object starts with no lines, which is how a missing file reads
    // as empty.
    if (const auto content = TextFile(m_path).read()) {
        m_lines = content->lines;
        m_hasByteOrderMark = content->hasByteOrderMark;
        checkNotCutOff(content->endsWithLineBreak);
    }
}

void IniFile::checkNotCutOff(bool endsWithLineBreak) const
{
    // A section name without its "]" would silently move every key below it into the section above,
    // and a last line cut off before its "=" is a key that lost its value: both mean a damaged file,
    // which read as it stands and saved again would lose settings.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QStringView trimmed = trimBlanks(m_lines.at(i));
        if (trimmed.startsWith(u'[') && !sectionName(m_lines.at(i)))
            throw QuorvelError(
                QStringLiteral("Cannot read file %1: line %2 \"%3\" is cut off (a section name "
                               "without its closing \"]\"); the file is damaged")
                    .arg(m_path, QString::number(i + 1), trimmed.toString()));
    }
    // The last-line check applies only without a final line break; a last line that is blank, a
    // comment, a header or holds "=" passes.
    if (endsWithLineBreak || m_lines.isEmpty())
        return;
    const QStringView last = trimBlanks(m_lines.constLast());
    if (!last.isEmpty() && !last.startsWith(u';') && !last.startsWith(u'[') && !last.contains(u'='))
        throw QuorvelError(QStringLiteral("Cannot read file %1: its last line \"%2\" is cut off (no \"=\" "
                                          "and no line break); the file is damaged")
                               .arg(m_path, last.toString()));
}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    const qsizetype index = findKey(section, key);
    if (index < 0)
        return defaultValue;
    const QString& line = m_lines.at(index);
    // findKey only returns lines parseEntry accepted, so the dereference holds; trailing blanks of
    // the value are trimmed too.
    return trimBlanks(QStringView(line).mid(parseEntry(line)->valueStart)).toString();
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    const qsizetype header = findSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (const auto entry = parseEntry(m_lines.at(i)))
            keys.append(entry->key.toString());
    }
    return keys;
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    checkWritable(section, key, value);

    // An existing key keeps the text before its value, so its spelling and spacing stay: "Rate =
    // 5" written with 6 becomes "Rate = 6".
    if (const qsizetype index = findKey(section, key); index >= 0) {
        QString& line = m_lines[index];
        line = line.left(parseEntry(line)->valueStart) + value;
        return;
    }

    const QString newLine = key + u'=' + value;
    const qsizetype header = findSection(section);
    if (header < 0) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(newLine);
        return;
    }
    // After the section's last non-blank line, so that blank lines separating it from the next section
    // stay where they are.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    // With the header at 2, a key at 3, blanks at 4 and 5 and the next header at 6, insertAt ends
    // at 4, so both blanks stay above the next section; an empty section gets the key right after
    // its header.
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!trimBlanks(m_lines.at(i)).isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, newLine);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const QString& line : m_lines) {
        const auto name = sectionName(line);
        if (!name)
            continue;
        const QString text = *name;
        // The first spelling wins: "[Pay]" then "[PAY]" lists only "Pay".
        const bool known = std::any_of(names.cbegin(), names.cend(),
                                       [&text](const QString& seen) { return sameName(seen, text); });
        if (!known)
            names.append(text);
    }
    return names;
}

void IniFile::save() const
{
    TextFile(m_path).write(m_lines, m_hasByteOrderMark);
}

// Only the first matching header counts, so keys under a later header of the same name are never
// read or written.
qsizetype IniFile::findSection(const QString& section) const
{
    const QStringView wanted = trimBlanks(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines.at(i));
        if (name && sameName(*name, wanted))
            return i;
    }
    return -1;
}

// A section ends at the next header of any name, or at the end of the file.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
        if (sectionName(m_lines.at(i)))
            return i;
    }
    return m_lines.size();
}

qsizetype IniFile::findKey(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const QStringView wanted = trimBlanks(key);
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const auto entry = parseEntry(m_lines.at(i));
        if (entry && sameName(entry->key, wanted))
            return i;
    }
    return -1;
}

void IniFile::checkWritable(const QString& section, const QString& key, const QString& value) const
{
    // A line break would end the line early and let the rest of the text read back as further keys or
    // sections, so such text is refused rather than stored.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        throw QuorvelError(QStringLiteral("Cannot write key \"%1\" of section \"%2\" to file %3: "
                                          "the text contains a line break")
                               .arg(key, section, m_path));
    // A key starting with ";" or "[" would read back as a comment or header, and "=" in it would
    // move the split point; a "]" in a section would end its name early.
    if (trimBlanks(key).isEmpty() || key.contains(u'=') || trimBlanks(key).startsWith(u';') ||
        trimBlanks(key).startsWith(u'['))
        throw QuorvelError(
            QStringLiteral("Cannot write key \"%1\" to file %2: not a valid key name").arg(key, m_path));
    if (trimBlanks(section).isEmpty() || section.contains(u']'))
        throw QuorvelError(QStringLiteral("Cannot write section \"%1\" to file %2: not a valid section name")
                               .arg(section, m_path));
}

} // namespace quorvel
