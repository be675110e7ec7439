#pragma once

#include "cli/CliContext.h"

#include <QStringList>

namespace quorvel::cli {

// Prints a table of rows as aligned text, tab-separated values or a JSON array of objects.
class OutputFormat {
public:
    enum class Kind { Text, Tsv, Json };

    // "text", "tsv" or "json"; anything else is a UsageError.
    static Kind parse(const QString& name);

    static void print(QTextStream& out, Kind kind, const QStringList& columns, const QList<QStringList>& rows);
};

} // namespace quorvel::cli
