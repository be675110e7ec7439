/*
 * Builds the SQL text of one definition row once PresetQueryRowCheck has accepted its texts. The
 * field decides the table and the form: service numbers and codes go to EMPSERV, type N and
 * BONUS_FACTOR go bare to EMPLOYEE, other non-date types go quoted, and type D compares an
 * extracted year, month or day, tests for null, or compares a date rewritten month first.
 */
#include "data/PresetQueryCondition.h"

#include "data/PresetQueryDates.h"
#include "data/PresetQueryRow.h"
#include "data/PresetQueryRowCheck.h"

#include <QStringList>

namespace quorvel::data {

namespace {

const QLatin1String blank(" ");

// A date value may compare one part of the date instead ("YEAR 2016", "month=03"); its digits start
// one character after the keyword.
struct DatePart {
    QLatin1String keyword;
    QLatin1String unit;
    int length;
};

// Keywords are tried in the order YEAR, MONTH, DAY, and the first one found wins. keywordAt
// receives its position, and a length of zero means no keyword was found.
DatePart datePartOf(const QString& value, qsizetype* keywordAt)
{
    static const DatePart parts[] = {{QLatin1String("YEAR"), QLatin1String("year"), 4},
                                     {QLatin1String("MONTH"), QLatin1String("month"), 2},
                                     {QLatin1String("DAY"), QLatin1String("day"), 2}};
    for (const DatePart& part : parts) {
        *keywordAt = value.indexOf(part.keyword, 0, Qt::CaseInsensitive);
        if (*keywordAt >= 0)
            return part;
    }
    return {QLatin1String(), QLatin1String(), 0};
}

} // namespace

bool PresetQueryCondition::isServiceNumber(const QString& field)
{
    static const QStringList names{QStringLiteral("AGE"),        QStringLiteral("LEN_OF_SVS_MTH"),
                                   QStringLiteral("OLD_SALARY"), QStringLiteral("INCREMENT_SALARY"),
                                   QStringLiteral("NEW_SALARY"), QStringLiteral("LEN_OF_SVS_YRS")};
    return names.contains(field);
}

bool PresetQueryCondition::isServiceCode(const QString& field)
{
    static const QStringList names{
        QStringLiteral("CATEGORY"),    QStringLiteral("SHIFT_WORKER"),  QStringLiteral("UNIT"),
        QStringLiteral("JOBLEVEL"),    QStringLiteral("SERVICE_GRADE"), QStringLiteral("FESTIVAL_ADVANCE"),
        QStringLiteral("TENURE_SERV"), QStringLiteral("EMPSTATUS"),     QStringLiteral("DEPARTMENT"),
        QStringLiteral("OCCUPATION"),  QStringLiteral("COST_CENTRE")};
    return names.contains(field);
}

QString PresetQueryCondition::text(const PresetQueryRow& row)
{
    // Runs before any text is used, so a refused row throws before anything is built.
    PresetQueryRowCheck::checkTexts(row);

    const QString& st = row.status;
    const QString tail = row.status2 + row.relation;
    const QString& f = row.field;
    // A stored % becomes Like; every other operator is inserted as stored.
    const QString o = row.op == QLatin1String("%") ? QStringLiteral("Like") : row.op;
    const QString& v = row.value;
    const QString& type = row.type;

    // Tested before the type, so these service fields are treated as numbers whatever TYPE says.
    if (isServiceNumber(f))
        return st + QLatin1String(" EMPSERV.") + f + blank + o + blank + PresetQueryRowCheck::number(row) +
               blank + tail;
    if (isServiceCode(f))
        return st + QLatin1String(" EMPSERV.") + f + blank + o + QLatin1String(" '") +
               PresetQueryRowCheck::escapeQuotes(v) + QLatin1String("' ") + tail;
    if (type == QLatin1String("N") || f == QLatin1String("BONUS_FACTOR"))
        return st + QLatin1String(" EMPLOYEE.") + f + blank + o + blank + PresetQueryRowCheck::number(row) +
               blank + tail;
    if (type != QLatin1String("D"))
        return st + QLatin1String(" EMPLOYEE.") + f + blank + o + QLatin1String(" '") +
               PresetQueryRowCheck::escapeQuotes(v) + QLatin1String("' ") + tail;

    qsizetype keywordAt = -1;
    const DatePart part = datePartOf(v, &keywordAt);
    if (part.length > 0) {
        // Example: "YEAR 2016" has its keyword at 0, so the copy starts at 0+4+1 and takes 4
        // characters, giving "2016"; "month=03" gives "03". digits refuses a copy that is empty or
        // holds anything other than digits.
        const QString copy = v.mid(keywordAt + part.keyword.size() + 1, part.length);
        return st + QLatin1String(" extract (") + part.unit + QLatin1String(" from EMPLOYEE.") + f +
               QLatin1String(") ") + blank + o + blank + PresetQueryRowCheck::digits(row, copy) + blank +
               tail;
    }
    // A blank date tests for null: "=" gives "is null", and any other operator puts " not " in
    // front of the whole text, status included.
    if (v.trimmed().isEmpty()) {
        const QString isNull = st + QLatin1String(" EMPLOYEE.") + f + QLatin1String(" is null ") + tail;
        return o == QLatin1String("=") ? isNull : QLatin1String(" not ") + isNull;
    }
    // Example: "15/03/2015" becomes '03/15/2015'; an unreadable date throws before any text is
    // returned.
    const QString date = PresetQueryDates::monthFirst(PresetQueryDates::readDayFirst(v));
    return st + QLatin1String(" EMPLOYEE.") + f + blank + o + QLatin1String(" '") + date +
           QLatin1String("' ") + tail;
}

} // namespace quorvel::data
