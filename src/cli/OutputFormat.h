#pragma once

#include "cli/CliContext.h"

#include <QCommandLineOption>
#include <QSet>
#include <QStringList>
#include <functional>

namespace quorvel::cli {

// Prints a table of rows as aligned text, tab-separated values, a JSON array of objects or CSV (RFC 4180:
// a header line, fields quoted when they hold a comma, quote or line break, CR LF line ends).
class OutputFormat {
public:
    enum class Kind { Text, Tsv, Json, Csv };

    // The --format option every command with tabular output declares.
    static const QCommandLineOption& option();

    // "text", "tsv", "json" or "csv"; anything else is a UsageError.
    static Kind parse(const QString& name);

    // numberColumns are written as JSON numbers (an empty cell as null); text and TSV show them as they are.
    static void print(QTextStream& out, Kind kind, const QStringList& columns, const QList<QStringList>& rows,
                      const QSet<QString>& numberColumns = {});
    // The same for rows made one at a time by row(0) ... row(rowCount - 1), so that a long table (a send
    // listing of every employee) is not held a second time as text.
    using RowSource = std::function<QStringList(qsizetype row)>;
    static void print(QTextStream& out, Kind kind, const QStringList& columns, qsizetype rowCount,
                      const RowSource& row, const QSet<QString>& numberColumns = {});
};

} // namespace quorvel::cli
