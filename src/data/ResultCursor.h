#pragma once

#include <QString>
#include <QVariant>

namespace quorvel::data {

// A forward-only stream over the rows of one statement. Values arrive as QVariant holding
// QString, qint64, double, bool, QDate or null; the engine maps its own types onto these.
class ResultCursor {
public:
    virtual ~ResultCursor() = default;

    // Moves to the next row; false once the rows are exhausted.
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QVariant value(int column) const = 0;
};

} // namespace quorvel::data
