#pragma once

#include <QList>
#include <QString>

namespace quorvel::data {

// One lexical piece of a statement. `text` is the piece exactly as written, so that joining the texts
// of all tokens gives the statement back; `value` is what the piece means: the content of a string
// literal or quoted name with its doubled quotes undone, or the name of a parameter without its colon.
struct SqlToken {
    enum class Kind {
        Whitespace,
        Word, // keyword or bare identifier
        Number,
        StringLiteral, // 'text', '' standing for one quote
        QuotedName,    // "name", "" standing for one double quote
        Parameter,     // :name
        Punctuation,   // any other character, "::" kept as one piece
    };

    Kind kind;
    QString text;
    QString value;

    bool isWord(QLatin1String word) const
    {
        return kind == Kind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isPunctuation(QChar c) const
    {
        return kind == Kind::Punctuation && text.size() == 1 && text[0] == c;
    }
};

// Splits a statement of the payroll dialect into tokens. Comments are not recognised: the system's
// statements carry none.
class SqlTokenizer {
public:
    // Throws DbError for a string literal or quoted name that is not closed, naming the statement.
    static QList<SqlToken> tokenize(const QString& statement);

private:
    explicit SqlTokenizer(const QString& statement) : m_sql(statement) {}

    SqlToken next();
    SqlToken word();
    SqlToken whitespace();
    SqlToken number();
    SqlToken quoted(SqlToken::Kind kind, QLatin1String what);
    SqlToken colon();
    void skipDigits();
    void skipNamePart();

    const QString& m_sql;
    qsizetype m_pos = 0;
};

} // namespace quorvel::data
