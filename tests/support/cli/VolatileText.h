#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace quorvel::test {

// The parts of the tool's output that differ from one run to the next, replaced by placeholders so that
// everything else can be compared word for word. This is the one place that decides what is volatile:
//   - values the test knows, given to pin(): the relay's host:port, the site's folder  -> <name>
//   - date-times as ISO 8601 (the journal's time)                                     -> <time>
//   - UUIDs (a run's id)                                                              -> <run-1>, ...
//   - Message-IDs, <32 hex digits@domain>                                             -> <message-id-1>, ...
//   - SHA-256 digests, 64 hex digits (a payslip's random PDF id and salt)             -> <sha256-1>, ...
// Each distinct value gets its own number in the order it first appears, so that the entries of one run
// or one message still show as the same. In a text table (a value followed by the two blanks between
// columns) a placeholder shorter than its value is padded with blanks to the value's width, so that the
// columns stay in line. Queue ids need no mask: a fresh test relay numbers its messages Q00001, Q00002, ...
// in the order they come.
class VolatileText {
public:
    void pin(const QString& value, const QString& name);
    QString masked(const QString& text) const;

private:
    QList<QPair<QString, QString>> m_pinned;
};

} // namespace quorvel::test
