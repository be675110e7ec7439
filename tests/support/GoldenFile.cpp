/*
 * Compares a program's output with a file of expected text kept in the source tree, or writes the
 * output into that file when QUORVEL_UPDATE_GOLDEN is set. mismatch reads the whole file as UTF-8.
 * On a difference it splits both texts at newlines, finds the first line that differs, and reports
 * that line from both texts in quotes, followed by the whole actual output.
 */
#include "GoldenFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace quorvel::test {

namespace {

// A line shown in a failure: visible ends, so that a trailing blank or a missing line can be seen.
QString shown(const QStringList& lines, qsizetype index)
{
    // An index past the end means one text is shorter. For example, with 3 expected lines and 4
    // actual ones, index 3 shows "(no such line)" on the expected side.
    return index < lines.size() ? QLatin1Char('"') + lines.at(index) + QLatin1Char('"')
                                : QStringLiteral("(no such line)");
}

} // namespace

// m_relative appears only in messages. m_path goes up from the support folder, and cleanPath folds
// "support/.." away so that the path ends in tests/<path>.
GoldenFile::GoldenFile(const QString& path)
    : m_relative(QStringLiteral("tests/") + path),
      m_path(QDir::cleanPath(QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/../") + path))
{
}

bool GoldenFile::updating()
{
    return qEnvironmentVariableIsSet("QUORVEL_UPDATE_GOLDEN");
}

QString GoldenFile::mismatch(const QString& actual) const
{
    QFile file(m_path);
    if (updating()) {
        // In update mode success returns empty, so the test passes and the new content shows up in
        // the diff instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(actual.toUtf8()) < 0)
            return QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString());
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2 (QUORVEL_UPDATE_GOLDEN=1 writes it)")
            .arg(m_path, file.errorString());
    const QString expected = QString::fromUtf8(file.readAll());
    if (expected == actual)
        return {};
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    qsizetype line = 0;
    while (line < want.size() && line < got.size() && want.at(line) == got.at(line))
        ++line;
    // line is counted from 0, so the report adds 1.
    return QStringLiteral("%1:%2 differs\n   expected: %3\n     actual: %4\n"
                          "(QUORVEL_UPDATE_GOLDEN=1 writes the actual output into the file)\n"
                          "--- actual output ---\n%5")
        .arg(m_relative)
        .arg(line + 1)
        .arg(shown(want, line), shown(got, line), actual);
}

} // namespace quorvel::test
