/*
 * Converts template lines to editor text and back, ending every line with "\n" and dropping the
 * single empty entry a final break leaves.
 */
#include "settings/TemplateText.h"

#include <QRegularExpression>

namespace quorvel::settings {

QString templateEditorText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

QStringList templateLines(const QString& editorText)
{
    // An empty box gives an empty template; splitting it would give one empty line instead.
    if (editorText.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = editorText.split(lineBreak);
    // Example: "a\nb\n" splits into "a", "b", "" and only the last entry is dropped; "a\n\n" gives
    // "a", "".
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace quorvel::settings
