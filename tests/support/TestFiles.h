#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace quorvel::test {

// A file's bytes exactly as stored; "<missing>" when it cannot be read, so a comparison names the cause.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the file's content with the bytes; fails the running test when the file cannot be written.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace quorvel::test
