/*
 * Masks text that changes from run to run so that output can be compared word for word. Pinned
 * values are replaced first, then timestamps, message ids, UUID-shaped run ids and 64-digit hex
 * hashes, in that order. Numbered kinds give each distinct value a number in order of first
 * appearance, so every repeat of a value gets the same placeholder.
 */
#include "VolatileText.h"

#include <QHash>
#include <QRegularExpression>

namespace quorvel::test {

void VolatileText::pin(const QString& value, const QString& name)
{
    // Pins are replaced in the order they were added, so on an overlap the earlier pin wins.
    m_pinned.append({value, QLatin1Char('<') + name + QLatin1Char('>')});
}

QString VolatileText::masked(const QString& text) const
{
    struct Kind {
        QRegularExpression pattern;
        QString name;
        bool numbered;
    };
    static const QList<Kind> kinds{
        {QRegularExpression(
             QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)?")),
         QStringLiteral("time"), false},
        {QRegularExpression(QStringLiteral("<[0-9a-f]{32}@[^>\\s]+>")), QStringLiteral("message-id"), true},
        {QRegularExpression(
             QStringLiteral("\\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\b")),
         QStringLiteral("run"), true},
        {QRegularExpression(QStringLiteral("\\b[0-9a-f]{64}\\b")), QStringLiteral("sha256"), true},
    };

    QString result = text;
    for (const auto& [value, placeholder] : m_pinned)
        result.replace(value, placeholder);
    // Each kind scans the previous kind's result, so text already masked is not seen again.
    for (const Kind& kind : kinds) {
        QHash<QString, int> numbers;
        QString out;
        qsizetype from = 0;
        for (const QRegularExpressionMatch& match : kind.pattern.globalMatch(result)) {
            const QString value = match.captured();
            QString placeholder = kind.name;
            if (kind.numbered) {
                // Numbering starts afresh for each kind. For example, hashes A, B, A become
                // <sha256-1>, <sha256-2>, <sha256-1>.
                const int number = numbers.value(value, int(numbers.size()) + 1);
                numbers.insert(value, number);
                placeholder += QLatin1Char('-') + QString::number(number);
            }
            placeholder = QLatin1Char('<') + placeholder + QLatin1Char('>');
            const qsizetype end = match.capturedEnd();
            // Two spaces after a match suggest a table column, so the placeholder is padded to the
            // value's width. A 64-character hash becomes "<sha256-1>" plus 54 spaces. A shorter
            // value is never cut.
            if (QStringView(result).mid(end, 2) == QLatin1String("  "))
                placeholder = placeholder.leftJustified(value.size());
            out.append(QStringView(result).mid(from, match.capturedStart() - from)).append(placeholder);
            from = end;
        }
        result = out.append(QStringView(result).mid(from));
    }
    return result;
}

} // namespace quorvel::test
