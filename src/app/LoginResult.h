#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// What a successful login hands to the dispatch window, and to every command that works as that user.
struct LoginResult {
    QString userid;
    QString period; // "YYYYMM"
    QString cycle;
    QString caption;      // "Quorvel [" + company name + "]"
    QString periodStatus; // "Period: " + period + cycle, no blank between them
    QString isHideWage;   // "T" hides the employees the user's exclusion list selects
    // The user's own-query flag. Empty for "MASTER": that login leaves the dispatch window's value as
    // it was.
    std::optional<QString> queryid;

    static LoginResult make(const QString& userid, const QString& period, const QString& cycle,
                            const QString& companyName, const QString& isHideWage,
                            const std::optional<QString>& queryid)
    {
        return LoginResult{userid,
                           period,
                           cycle,
                           QStringLiteral("Quorvel [") + companyName + QLatin1Char(']'),
                           QStringLiteral("Period: ") + period + cycle,
                           isHideWage,
                           queryid};
    }
};

} // namespace quorvel
