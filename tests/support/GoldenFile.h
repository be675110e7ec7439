#pragma once

#include <QString>

namespace quorvel::test {

// A file of expected output kept in the source tree. A test compares what a program printed with it word
// for word; QUORVEL_UPDATE_GOLDEN=1 writes the output into the file instead, so that a deliberate change
// shows up for review in the diff.
class GoldenFile {
public:
    // path: relative to tests/, e.g. "cli/golden-output/check.txt".
    explicit GoldenFile(const QString& path);

    // Empty when the text is the file's (or was just written to it); otherwise what differs: the file, the
    // number of the first line that differs and that line in both, or why the file cannot be read.
    QString mismatch(const QString& actual) const;

    static bool updating();

private:
    QString m_relative;
    QString m_path;
};

} // namespace quorvel::test
