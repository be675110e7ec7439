/*
 * Splits a statement into tokens in one forward pass. tokenize keeps calling next while characters
 * remain. next looks at the character at m_pos and picks one reader, which moves m_pos past what
 * it consumed and returns both the piece as written and its value. Every character lands in
 * exactly one token, so the texts join back into the statement. Only an unclosed quote throws.
 */
#include "data/SqlTokenizer.h"

#include "data/DbError.h"

namespace quorvel::data {

namespace {

bool isNameStart(QChar c)
{
    // Digits cannot start a name, so "2x" becomes the number "2" followed by the word "x".
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QList<SqlToken> SqlTokenizer::tokenize(const QString& statement)
{
    SqlTokenizer tokenizer(statement);
    QList<SqlToken> tokens;
    // Each reader consumes at least one character, so this loop always ends.
    while (tokenizer.m_pos < statement.size())
        tokens.append(tokenizer.next());
    return tokens;
}

SqlToken SqlTokenizer::next()
{
    const QChar c = m_sql[m_pos];
    if (c.isSpace())
        return whitespace();
    if (isNameStart(c))
        return word();
    if (c.isDigit())
        return number();
    if (c == QLatin1Char('\''))
        return quoted(SqlToken::Kind::StringLiteral, QLatin1String("string literal"));
    if (c == QLatin1Char('"'))
        return quoted(SqlToken::Kind::QuotedName, QLatin1String("quoted name"));
    if (c == QLatin1Char(':'))
        return colon();
    ++m_pos;
    // Any other character becomes a one-character punctuation token, which is what isPunctuation
    // matches.
    return {SqlToken::Kind::Punctuation, QString(c), QString(c)};
}

SqlToken SqlTokenizer::whitespace()
{
    const qsizetype start = m_pos;
    while (m_pos < m_sql.size() && m_sql[m_pos].isSpace())
        ++m_pos;
    const QString text = m_sql.mid(start, m_pos - start);
    return {SqlToken::Kind::Whitespace, text, text};
}

SqlToken SqlTokenizer::word()
{
    const qsizetype start = m_pos;
    skipNamePart();
    const QString text = m_sql.mid(start, m_pos - start);
    return {SqlToken::Kind::Word, text, text};
}

SqlToken SqlTokenizer::number()
{
    const qsizetype start = m_pos;
    skipDigits();
    // A fraction needs a digit after the dot: "12.5" is one number, but "12." gives "12" then
    // punctuation ".". Neither sign nor exponent is read, so "1e5" gives "1" then the word "e5".
    if (m_pos + 1 < m_sql.size() && m_sql[m_pos] == QLatin1Char('.') && m_sql[m_pos + 1].isDigit()) {
        ++m_pos;
        skipDigits();
    }
    const QString text = m_sql.mid(start, m_pos - start);
    return {SqlToken::Kind::Number, text, text};
}

// Both kinds of quoting escape their quote character by doubling it.
SqlToken SqlTokenizer::quoted(SqlToken::Kind kind, QLatin1String what)
{
    const qsizetype start = m_pos;
    const QChar quote = m_sql[m_pos++];
    QString value;
    for (;;) {
        // The position reported is 1-based and points at the opening quote, so "'abc" reports
        // character 1.
        if (m_pos >= m_sql.size()) {
            throw DbError(QStringLiteral("Unterminated %1 starting at character %2 of the statement")
                              .arg(what)
                              .arg(start + 1),
                          m_sql);
        }
        const QChar c = m_sql[m_pos++];
        if (c != quote) {
            value.append(c);
        } else if (m_pos < m_sql.size() && m_sql[m_pos] == quote) {
            value.append(quote);
            ++m_pos;
        } else {
            break;
        }
    }
    return {kind, m_sql.mid(start, m_pos - start), value};
}

// A colon starts a parameter only when a name follows; "::" stays one piece so that its second colon
// is never taken for the start of a parameter.
SqlToken SqlTokenizer::colon()
{
    const qsizetype start = m_pos++;
    if (m_pos < m_sql.size() && m_sql[m_pos] == QLatin1Char(':')) {
        ++m_pos;
        return {SqlToken::Kind::Punctuation, QStringLiteral("::"), QStringLiteral("::")};
    }
    // ":name" gives the value "name"; a colon followed by a digit, a space or the end stays
    // punctuation.
    if (m_pos < m_sql.size() && isNameStart(m_sql[m_pos])) {
        skipNamePart();
        return {SqlToken::Kind::Parameter, m_sql.mid(start, m_pos - start),
                m_sql.mid(start + 1, m_pos - start - 1)};
    }
    return {SqlToken::Kind::Punctuation, QStringLiteral(":"), QStringLiteral(":")};
}

void SqlTokenizer::skipDigits()
{
    while (m_pos < m_sql.size() && m_sql[m_pos].isDigit())
        ++m_pos;
}

void SqlTokenizer::skipNamePart()
{
    while (m_pos < m_sql.size() && isNamePart(m_sql[m_pos]))
        ++m_pos;
}

} // namespace quorvel::data
