#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quorvel::dispatch {

// Replaces the tags of a message template by the answers of a handler; all other text is copied as it
// stands.
//
// A tag is "<", "#", a name, and everything up to the next ">". Blanks and line breaks may stand between
// "<", "#" and the name. The name is a word of ASCII letters, digits and underscores that does not begin
// with a digit; the text after it up to ">" is parameter text, which no tag uses and which is dropped.
// A "<" that does not open such a tag (no "#", no name, or no ">" anywhere after it) is ordinary text.
//
// The work is linear in the length of the text, whatever it holds, so a template pasted from anywhere
// cannot stall a dispatch run.
class TagExpander {
public:
    // Receives the tag name exactly as written and returns its replacement; an empty answer removes the
    // tag.
    using Handler = std::function<QString(const QString& tagName)>;

    explicit TagExpander(Handler handler);

    QString expand(const QString& text) const;

    // Joins the lines with CR LF after each one, the last included, and expands the result. Tags may
    // therefore run across lines.
    QString expandLines(const QStringList& lines) const;

    static QString joinLines(const QStringList& lines);

private:
    Handler m_handler;
};

} // namespace quorvel::dispatch
