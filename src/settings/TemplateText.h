#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::settings {

// Moves a message template between its list of lines and the text of an editor box. Every line is
// followed by a line break, and a final line break opens no further line, so a template survives an
// unchanged edit exactly, trailing empty lines included, and an emptied box gives an empty template.
QString templateEditorText(const QStringList& lines);

// Splits at CR LF, CR or LF.
QStringList templateLines(const QString& editorText);

} // namespace quorvel::settings
