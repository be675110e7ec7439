/*
 * Maps each journal kind and outcome to the fixed word the journal stores, and back, by a linear
 * scan of two small constant tables. It also pulls a relay's queue id out of its reply text. Each
 * table pairs one enumerator with one word, so for every listed value the name and from-name
 * functions undo each other.
 */
#include "dispatch/run/SendJournalEntry.h"

#include <QRegularExpression>

namespace quorvel::dispatch {

namespace {

struct KindName {
    SendJournalEntry::Kind kind;
    const char* name;
};
// Four entries. An enumerator missing from here would make kindName return an empty string, and no
// word would read back to it.
constexpr KindName kKinds[] = {{SendJournalEntry::Kind::Payslip, "payslip"},
                               {SendJournalEntry::Kind::PasswordNotice, "password"},
                               {SendJournalEntry::Kind::ELeaveNotice, "eleave"},
                               {SendJournalEntry::Kind::Test, "test"}};

struct OutcomeName {
    SendJournalEntry::Outcome outcome;
    const char* name;
};
constexpr OutcomeName kOutcomes[] = {{SendJournalEntry::Outcome::Accepted, "accepted"},
                                     {SendJournalEntry::Outcome::Refused, "refused"},
                                     {SendJournalEntry::Outcome::Kept, "kept"},
                                     {SendJournalEntry::Outcome::InDoubt, "in-doubt"}};

} // namespace

QString SendJournalEntry::kindName(Kind kind)
{
    for (const KindName& entry : kKinds)
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    return {};
}

// The match is exact and case-sensitive: "Payslip", " payslip" or an empty name all give nullopt.
std::optional<SendJournalEntry::Kind> SendJournalEntry::kindFromName(const QString& name)
{
    for (const KindName& entry : kKinds)
        if (name == QLatin1String(entry.name))
            return entry.kind;
    return std::nullopt;
}

QString SendJournalEntry::outcomeName(Outcome outcome)
{
    for (const OutcomeName& entry : kOutcomes)
        if (entry.outcome == outcome)
            return QLatin1String(entry.name);
    return {};
}

std::optional<SendJournalEntry::Outcome> SendJournalEntry::outcomeFromName(const QString& name)
{
    for (const OutcomeName& entry : kOutcomes)
        if (name == QLatin1String(entry.name))
            return entry.outcome;
    return std::nullopt;
}

// The patterns are tried in order and the first match wins, so a reply holding both "queued as X"
// and "id=Y" gives X. The id runs over letters, digits, dot, underscore and hyphen, and stops at
// the first other character: "250 OK id=1a2B-3c done" gives "1a2B-3c".
QString SendJournalEntry::queueIdOf(const QString& reply)
{
    // Postfix and most relays built on it: "queued as ID"; Exim: "id=ID"; Sendmail: "ID Message accepted
    // for delivery" is too loose to tell from free text, so it is left alone.
    static const QRegularExpression queued(QStringLiteral("\\bqueued as ([A-Za-z0-9._-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Unlike the first pattern, this one is case-sensitive. The leading word boundary keeps
    // "msgid=" from matching.
    static const QRegularExpression exim(QStringLiteral("\\bid=([A-Za-z0-9._-]+)"));
    for (const QRegularExpression* pattern : {&queued, &exim}) {
        const QRegularExpressionMatch match = pattern->match(reply);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

} // namespace quorvel::dispatch
