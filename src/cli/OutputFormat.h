#pragma once

#include "cli/CliContext.h"

#include <QCommandLineOption>
#include <QSet>
#include <QStringList>

namespace quorvel::cli {

// Prints a table of rows as aligned text, tab-separated values or a JSON array of objects.
class OutputFormat {
public:
    enum class Kind { Text, Tsv, Json };

    // The --format option every command with tabular output declares.
    static const QCommandLineOption& option();

    // "text", "tsv" or "json"; anything else is a UsageError.
    static Kind parse(const QString& name);

    // numberColumns are written as JSON numbers (an empty cell as null); text and TSV show them as they are.
    static void print(QTextStream& out, Kind kind, const QStringList& columns, const QList<QStringList>& rows,
                      const QSet<QString>& numberColumns = {});
};

} // namespace quorvel::cli
