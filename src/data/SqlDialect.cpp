#include "data/SqlDialect.h"

#include "data/SqlTokenizer.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>

namespace quorvel::data {

namespace {

using Tokens = QList<SqlToken>;

bool isTableFileName(const QString& quotedName)
{
    return quotedName.endsWith(QLatin1String(".adt"), Qt::CaseInsensitive);
}

QString quoteName(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Table names are written bare, as the payroll statements write their unquoted table names; a name
// that is not a plain identifier still needs its quotes to stay one name.
QString tableReference(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : quoteName(name);
}

// The dialect writes dates month first. SQLite keeps dates as ISO text and PostgreSQL reads ISO dates
// whatever its DateStyle, so only the ISO form compares right on both. A text that is no calendar date
// is not a date literal and stays as written.
std::optional<QString> isoDateLiteral(const QString& literal)
{
    static const QRegularExpression monthFirst(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch match = monthFirst.match(literal);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

qsizetype skipWhitespace(const Tokens& tokens, qsizetype i, qsizetype end)
{
    while (i < end && tokens[i].kind == SqlToken::Kind::Whitespace)
        ++i;
    return i;
}

// extract ( <unit> from <expression> ), the expression running to the bracket that closes the call.
struct ExtractCall {
    QLatin1String strftimeFormat;
    qsizetype expressionBegin;
    qsizetype expressionEnd;
    qsizetype end; // one past the closing bracket
};

std::optional<QLatin1String> strftimeFormatOf(const SqlToken& unit)
{
    if (unit.isWord(QLatin1String("year")))
        return QLatin1String("%Y");
    if (unit.isWord(QLatin1String("month")))
        return QLatin1String("%m");
    if (unit.isWord(QLatin1String("day")))
        return QLatin1String("%d");
    return std::nullopt;
}

std::optional<ExtractCall> matchExtract(const Tokens& tokens, qsizetype i, qsizetype end)
{
    i = skipWhitespace(tokens, i + 1, end);
    if (i >= end || !tokens[i].isPunctuation(QLatin1Char('(')))
        return std::nullopt;
    i = skipWhitespace(tokens, i + 1, end);
    if (i >= end)
        return std::nullopt;
    const std::optional<QLatin1String> format = strftimeFormatOf(tokens[i]);
    if (!format)
        return std::nullopt;
    i = skipWhitespace(tokens, i + 1, end);
    if (i >= end || !tokens[i].isWord(QLatin1String("from")))
        return std::nullopt;

    const qsizetype expressionBegin = skipWhitespace(tokens, i + 1, end);
    int depth = 0;
    for (qsizetype k = expressionBegin; k < end; ++k) {
        if (tokens[k].isPunctuation(QLatin1Char('('))) {
            ++depth;
        } else if (tokens[k].isPunctuation(QLatin1Char(')')) && depth-- == 0) {
            qsizetype expressionEnd = k;
            while (expressionEnd > expressionBegin &&
                   tokens[expressionEnd - 1].kind == SqlToken::Kind::Whitespace)
                --expressionEnd;
            if (expressionEnd == expressionBegin)
                return std::nullopt;
            return ExtractCall{*format, expressionBegin, expressionEnd, k + 1};
        }
    }
    return std::nullopt;
}

class Renderer {
public:
    explicit Renderer(EngineKind engine) : m_engine(engine) {}

    QStringList takeParameters() { return std::move(m_parameters); }

    QString render(const Tokens& tokens, qsizetype begin, qsizetype end)
    {
        QString out;
        for (qsizetype i = begin; i < end; ++i) {
            const SqlToken& token = tokens[i];
            switch (token.kind) {
            case SqlToken::Kind::QuotedName:
                out += quotedName(token.value, token.text);
                break;
            case SqlToken::Kind::Parameter:
                out += placeholder(token.value.toLower());
                break;
            case SqlToken::Kind::StringLiteral:
                out += isoDateLiteral(token.value).value_or(token.text);
                break;
            case SqlToken::Kind::Word:
                if (m_engine == EngineKind::Sqlite && token.isWord(QLatin1String("extract"))) {
                    if (const std::optional<ExtractCall> call = matchExtract(tokens, i, end)) {
                        // SQLite keeps dates as ISO text and has no extract; strftime reads that text.
                        out += QLatin1String("CAST(strftime('") + call->strftimeFormat +
                               QLatin1String("', ") +
                               render(tokens, call->expressionBegin, call->expressionEnd) +
                               QLatin1String(") AS INTEGER)");
                        i = call->end - 1;
                        break;
                    }
                }
                out += token.text;
                break;
            default:
                out += token.text;
                break;
            }
        }
        return out;
    }

private:
    QString quotedName(const QString& name, const QString& asWritten) const
    {
        if (isTableFileName(name)) {
            const QString table = SqlDialect::tableNameOf(name);
            return tableReference(m_engine == EngineKind::Postgres ? table.toLower() : table);
        }
        // The PostgreSQL tables are created with lower-case column names, and a quoted name there is
        // case-sensitive; SQLite compares names without regard to case.
        return m_engine == EngineKind::Postgres ? quoteName(name.toLower()) : asWritten;
    }

    QString placeholder(const QString& name)
    {
        qsizetype index = m_parameters.indexOf(name);
        if (index < 0) {
            m_parameters.append(name);
            index = m_parameters.size() - 1;
        }
        const QLatin1Char marker(m_engine == EngineKind::Postgres ? '$' : '?');
        return marker + QString::number(index + 1);
    }

    EngineKind m_engine;
    QStringList m_parameters;
};

} // namespace

TranslatedStatement SqlDialect::translate(const QString& statement) const
{
    const Tokens tokens = SqlTokenizer::tokenize(statement);
    Renderer renderer(m_engine);
    QString sql = renderer.render(tokens, 0, tokens.size());
    return {std::move(sql), renderer.takeParameters()};
}

QString SqlDialect::tableNameOf(const QString& tableFileName)
{
    QString name = tableFileName.trimmed();
    if (name.endsWith(QLatin1String(".adt"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toUpper();
}

} // namespace quorvel::data
