/*
 * Prints one table in the format that a command's --format option names. Both print overloads end
 * in the same switch: the list overload wraps its rows in a lambda that returns row i by index.
 * Every format therefore takes its rows through rowAt, and the text format asks for each row
 * twice. Cells are strings; only JSON turns the cells of numberColumns into numbers, and CSV and
 * TSV each keep their separators out of the cells in their own way.
 */
#include "cli/OutputFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::cli {

namespace {

// A number cell tries a whole number first, so "42" stays 42 rather than 42.0, then a double
// ("3.5" gives 3.5); text that is neither, such as "n/a", stays a string, and an empty cell
// becomes null.
QJsonValue jsonCell(const QString& cell, bool isNumber)
{
    if (!isNumber)
        return cell;
    if (cell.isEmpty())
        return QJsonValue::Null;
    bool ok = false;
    const qint64 whole = cell.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = cell.toDouble(&ok);
    return ok ? QJsonValue(number) : QJsonValue(cell);
}

// A field is quoted only when it needs it, and each inner quote is doubled: a"b,c becomes
// "a""b,c".
QString csvField(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    return QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

const QCommandLineOption& OutputFormat::option()
{
    static const QCommandLineOption format(QStringLiteral("format"),
                                           QStringLiteral("text, tsv, json or csv (default text)."),
                                           QStringLiteral("FORMAT"), QStringLiteral("text"));
    return format;
}

OutputFormat::Kind OutputFormat::parse(const QString& name)
{
    if (name == QLatin1String("text"))
        return Kind::Text;
    if (name == QLatin1String("tsv"))
        return Kind::Tsv;
    if (name == QLatin1String("json"))
        return Kind::Json;
    if (name == QLatin1String("csv"))
        return Kind::Csv;
    throw UsageError(QStringLiteral("unknown format '%1' (text, tsv, json or csv)").arg(name));
}

void OutputFormat::print(QTextStream& out, Kind kind, const QStringList& columns,
                         const QList<QStringList>& rows, const QSet<QString>& numberColumns)
{
    print(
        out, kind, columns, rows.size(), [&rows](qsizetype row) { return rows.at(row); }, numberColumns);
}

void OutputFormat::print(QTextStream& out, Kind kind, const QStringList& columns, qsizetype rowCount,
                         const RowSource& rowAt, const QSet<QString>& numberColumns)
{
    switch (kind) {
    case Kind::Json: {
        QJsonArray array;
        for (qsizetype r = 0; r < rowCount; ++r) {
            const QStringList row = rowAt(r);
            QJsonObject object;
            for (int i = 0; i < columns.size(); ++i)
                object.insert(columns[i], jsonCell(row.value(i), numberColumns.contains(columns[i])));
            array.append(object);
        }
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        break;
    }
    case Kind::Csv: {
        const auto printRow = [&out](const QStringList& row) {
            QStringList cells;
            for (const QString& cell : row)
                cells << csvField(cell);
            out << cells.join(QLatin1Char(',')) << "\r\n";
        };
        printRow(columns);
        for (qsizetype r = 0; r < rowCount; ++r)
            printRow(rowAt(r));
        break;
    }
    case Kind::Tsv:
        out << columns.join(QLatin1Char('\t')) << '\n';
        for (qsizetype r = 0; r < rowCount; ++r) {
            QStringList cells;
            // cell is taken by value, so replace changes a copy; tabs and line feeds become spaces
            // so that each line keeps the header's column count.
            for (QString cell : rowAt(r))
                cells << cell.replace(QLatin1Char('\t'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '));
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
        break;
    case Kind::Text: {
        // Two passes over the rows: the widths first, then the lines.
        QList<qsizetype> widths;
        for (const QString& column : columns)
            widths << column.size();
        // In the first pass, each width is the longest of the header and its cells: header "NO"
        // (2) with cells "7" and "1234" gives 4.
        for (qsizetype r = 0; r < rowCount; ++r) {
            const QStringList row = rowAt(r);
            for (int i = 0; i < columns.size(); ++i)
                widths[i] = std::max(widths[i], row.value(i).size());
        }
        const auto printRow = [&](const QStringList& row) {
            QString line;
            for (int i = 0; i < columns.size(); ++i)
                line += row.value(i).leftJustified(widths[i] + 2);
            out << line.trimmed() << '\n';
        };
        printRow(columns);
        for (qsizetype r = 0; r < rowCount; ++r)
            printRow(rowAt(r));
        break;
    }
    }
}

} // namespace quorvel::cli
