#include "transport/mapi/session/HtmlForDisplay.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace quorvel::transport::mapi {

namespace {

using Re = QRegularExpression;
constexpr auto kOptions = Re::CaseInsensitiveOption | Re::DotMatchesEverythingOption;

// Elements that run code or pull in another document; their content goes with them.
const Re& activeElements()
{
    static const Re re(
        QStringLiteral("<(script|iframe|object|applet|frameset|noscript|template)\\b.*?(</\\1\\s*>|$)"),
        kOptions);
    return re;
}

// Elements without content (or whose content is harmless) that load something or redirect.
const Re& loadingTags()
{
    static const Re re(
        QStringLiteral("</?(link|embed|frame|base|iframe|object|applet|script|import)\\b[^>]*>"), kOptions);
    return re;
}

const Re& refreshMeta()
{
    static const Re re(
        QStringLiteral("<meta\\b[^>]*http-equiv\\s*=\\s*[\"']?\\s*(refresh|set-cookie|link)[^>]*>"),
        kOptions);
    return re;
}

const Re& tag()
{
    // Quoted values may hold ">", which does not end the tag for a browser either.
    static const Re re(QStringLiteral("<([a-zA-Z][a-zA-Z0-9:_-]*)((?:\"[^\"]*\"|'[^']*'|[^>\"'])*)>"),
                       kOptions);
    return re;
}

const Re& attribute()
{
    static const Re re(QStringLiteral("([^\\s=/>\"']+)(\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+))?"), kOptions);
    return re;
}

// Attributes whose value a browser fetches.
const QSet<QString>& loadingAttributes()
{
    static const QSet<QString> names{
        QStringLiteral("src"),        QStringLiteral("background"), QStringLiteral("srcset"),
        QStringLiteral("poster"),     QStringLiteral("lowsrc"),     QStringLiteral("dynsrc"),
        QStringLiteral("data"),       QStringLiteral("codebase"),   QStringLiteral("longdesc"),
        QStringLiteral("xlink:href"), QStringLiteral("formaction"), QStringLiteral("ping"),
        QStringLiteral("manifest"),   QStringLiteral("profile")};
    return names;
}

QString replaceEach(const QString& text, const Re& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& f)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += f(m);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// Only references into the message itself are kept; any other value (http:, https:, ftp:, //host,
// file:, a relative path, an entity-obfuscated scheme) could reach outside.
bool isInline(const QString& value)
{
    const QString v = unquoted(value).trimmed().toLower();
    return v.startsWith(QLatin1String("cid:")) || v.startsWith(QLatin1String("data:"));
}

QString sanitizeCss(QString css)
{
    static const Re comments(QStringLiteral("/\\*.*?\\*/"), kOptions);
    static const Re escapes(QStringLiteral("\\\\[0-9a-fA-F]{1,6}\\s?|\\\\(?=[^\\n])"), kOptions);
    static const Re imports(QStringLiteral("@import\\b[^;]*(;|$)"), kOptions);
    static const Re urls(QStringLiteral("(url|image|image-set|-webkit-image-set)\\s*\\(\\s*([^)]*)\\)"),
                         kOptions);
    static const Re expressions(QStringLiteral("(expression|behavior|-moz-binding)\\s*[:(]"), kOptions);
    css.remove(comments);
    // CSS escapes ("u\72l(") are read first, so that a reference cannot hide behind them.
    css = replaceEach(css, escapes, [](const QRegularExpressionMatch& m) {
        const QString hex = m.captured(0).mid(1).trimmed();
        bool ok = false;
        const uint code = hex.toUInt(&ok, 16);
        return ok && code > 0 && code <= 0x10FFFF
                   ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                   : QString();
    });
    css.remove(imports);
    QString out;
    qsizetype last = 0;
    auto it = urls.globalMatch(css);
    while (it.hasNext()) {
        const auto m = it.next();
        out += css.mid(last, m.capturedStart() - last);
        out +=
            isInline(m.captured(2)) && m.captured(1).compare(QLatin1String("url"), Qt::CaseInsensitive) == 0
                ? m.captured(0)
                : QStringLiteral("none");
        last = m.capturedEnd();
    }
    out += css.mid(last);
    out.replace(expressions, QStringLiteral("x-removed:"));
    return out;
}

QString decodeReferences(QString value)
{
    static const Re numeric(QStringLiteral("&#(x[0-9a-fA-F]{1,6}|[0-9]{1,7});?"), kOptions);
    value = replaceEach(value, numeric, [](const QRegularExpressionMatch& m) {
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(u'x', Qt::CaseInsensitive) ? digits.mid(1).toUInt(&ok, 16)
                                                                       : digits.toUInt(&ok, 10);
        return ok && code > 0 && code <= 0x10FFFF
                   ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                   : QString();
    });
    value.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    value.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
    value.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    value.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    value.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return value;
}

QString sanitizeTag(const QRegularExpressionMatch& match)
{
    const QString name = match.captured(1);
    const QString attributes = match.captured(2);
    QString out = u'<' + name;
    auto it = attribute().globalMatch(attributes);
    while (it.hasNext()) {
        const auto a = it.next();
        const QString key = a.captured(1).toLower();
        const QString value = a.captured(3);
        if (key.startsWith(QLatin1String("on")))
            continue; // event handlers run script
        if (loadingAttributes().contains(key) && !(key != QLatin1String("srcset") && isInline(value)))
            continue;
        if (key == QLatin1String("href") && name.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("area"), Qt::CaseInsensitive) != 0 && !isInline(value))
            continue; // on <image>, <use> and the like href loads; on a link it only navigates when clicked
        if (key == QLatin1String("style")) {
            // A browser decodes character references before it reads the CSS; what is left with an
            // "&" after the common ones could still spell a reference, so such a style goes.
            const QString decoded = decodeReferences(unquoted(value));
            if (decoded.contains(u'&'))
                continue;
            const QString css = sanitizeCss(decoded);
            out += QStringLiteral(" style=\"") + QString(css).replace(u'"', QLatin1String("&quot;")) + u'"';
            continue;
        }
        out += u' ' + a.captured(0);
    }
    if (attributes.trimmed().endsWith(u'/'))
        out += QStringLiteral(" /");
    return out + u'>';
}

} // namespace

QString HtmlForDisplay::sanitize(const QString& html)
{
    QString out = html;
    out.remove(activeElements());
    out.remove(loadingTags());
    out.remove(refreshMeta());
    // Style sheets keep their rules but lose what they would fetch.
    static const Re styles(QStringLiteral("(<style\\b[^>]*>)(.*?)(</style\\s*>|$)"), kOptions);
    out = replaceEach(out, styles, [](const QRegularExpressionMatch& m) {
        return m.captured(1) + sanitizeCss(m.captured(2)) + m.captured(3);
    });
    return replaceEach(out, tag(), sanitizeTag);
}

} // namespace quorvel::transport::mapi
