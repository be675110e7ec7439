/*
 * Restricts the texts of a definition row to what may go into SQL. checkTexts covers the texts
 * every row inserts bare, number and digits cover the values inserted bare, and escapeQuotes
 * covers the quoted ones. reject throws the QuorvelError that names the query, table, row, column
 * and text.
 */
#include "data/PresetQueryRowCheck.h"

#include "common/QuorvelError.h"
#include "data/PresetQueryRow.h"

#include <QRegularExpression>

namespace quorvel::data {

namespace {

bool matches(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

bool isComparisonOperator(const QString& op)
{
    static const QStringList operators{
        QStringLiteral("="), QStringLiteral("<>"),      QStringLiteral("!="), QStringLiteral("<"),
        QStringLiteral(">"), QStringLiteral("<="),      QStringLiteral(">="), QStringLiteral("Like"),
        QStringLiteral("%"), QStringLiteral("not like")};
    // Compared without regard to case, so "LIKE" and "NOT LIKE" pass as well; the caller rewrites
    // only "%".
    return operators.contains(op, Qt::CaseInsensitive);
}

} // namespace

void PresetQueryRowCheck::checkTexts(const PresetQueryRow& row)
{
    static const QRegularExpression columnName(QStringLiteral("^[A-Za-z0-9_]+$"));
    // Brackets group conditions across rows and NOT negates them; nothing else belongs there.
    static const QRegularExpression grouping(QStringLiteral("^(?:[ \\t()]|\\bNOT\\b)*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // An empty relation is allowed, so the last row of a query may end without AND or OR.
    static const QRegularExpression connective(QStringLiteral("^[ \\t]*(?:AND|OR)?[ \\t]*$"),
                                               QRegularExpression::CaseInsensitiveOption);

    // Checked in this order, and the first failure throws, so the error names only the first
    // offending column.
    if (!matches(columnName, row.field))
        reject(row, "Field", row.field, "which is not a plain column name (letters, digits and _ only)");
    if (!isComparisonOperator(row.op))
        reject(row, "op", row.op,
               "which is not a comparison operator (=, <>, !=, <, >, <=, >=, Like, %, not like)");
    if (!matches(grouping, row.status))
        reject(row, "status", row.status, "which may hold only brackets, blanks and NOT");
    if (!matches(grouping, row.status2))
        reject(row, "status2", row.status2, "which may hold only brackets, blanks and NOT");
    if (!matches(connective, row.relation))
        reject(row, "relation", row.relation, "which may hold only AND, OR or nothing");
}

const QString& PresetQueryRowCheck::number(const PresetQueryRow& row)
{
    // Accepts "12", "-3.5", "12." and ".5" with blanks around them; exponents, commas and anything
    // after the number are refused.
    static const QRegularExpression decimal(
        QStringLiteral("^[ \\t]*[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)[ \\t]*$"));
    if (!matches(decimal, row.value))
        reject(row, "value", row.value, "which is not a number");
    return row.value;
}

const QString& PresetQueryRowCheck::digits(const PresetQueryRow& row, const QString& copy)
{
    static const QRegularExpression asciiDigits(QStringLiteral("^[0-9]+$"));
    // An empty copy fails as well, because the pattern needs at least one digit.
    if (!matches(asciiDigits, copy))
        reject(row, "value", row.value, "whose year, month or day part is not a number");
    return copy;
}

QString PresetQueryRowCheck::escapeQuotes(const QString& text)
{
    QString quoted = text;
    // Example: O'Neil becomes O''Neil, so the text cannot end the literal early.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

void PresetQueryRowCheck::reject(const PresetQueryRow& row, const char* column, const QString& text,
                                 const char* reason)
{
    // Example: Preset query "X" in PQUERY.ADT, row 2: column op holds "==", which is not a
    // comparison operator.
    throw QuorvelError(
        QStringLiteral("Preset query \"%1\" in %2, %3: column %4 holds \"%5\", %6")
            .arg(row.code, row.table, row.label(), QLatin1String(column), text, QLatin1String(reason)));
}

} // namespace quorvel::data
