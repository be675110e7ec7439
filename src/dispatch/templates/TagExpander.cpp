#include "dispatch/templates/TagExpander.h"

namespace quorvel::dispatch {

namespace {

bool isSpacing(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n';
}

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() >= u'0' && c.unicode() <= u'9');
}

qsizetype skipSpacing(const QString& text, qsizetype pos)
{
    while (pos < text.size() && isSpacing(text.at(pos)))
        ++pos;
    return pos;
}

} // namespace

TagExpander::TagExpander(Handler handler) : m_handler(std::move(handler)) {}

QString TagExpander::joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text.append(line);
        text.append(QStringLiteral("\r\n"));
    }
    return text;
}

QString TagExpander::expandLines(const QStringList& lines) const
{
    return expand(joinLines(lines));
}

QString TagExpander::expand(const QString& text) const
{
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0; // text before this position is already in the result
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'<', pos);
        if (open < 0)
            break;
        pos = open + 1;

        qsizetype at = skipSpacing(text, open + 1);
        if (at >= text.size() || text.at(at) != u'#')
            continue;
        at = skipSpacing(text, at + 1);
        if (at >= text.size() || !isNameStart(text.at(at)))
            continue;
        const qsizetype nameStart = at;
        while (at < text.size() && isNameChar(text.at(at)))
            ++at;
        const qsizetype nameEnd = at;

        // Each search for ">" either ends in text the tag then consumes or finds none at all, after which
        // no later "<" can open a tag either; stopping there keeps "<#a<#a<#a..." without ">" linear.
        const qsizetype close = text.indexOf(u'>', nameEnd);
        if (close < 0)
            break;

        result.append(QStringView(text).mid(copied, open - copied));
        result.append(m_handler(text.mid(nameStart, nameEnd - nameStart)));
        copied = close + 1;
        pos = close + 1;
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace quorvel::dispatch
