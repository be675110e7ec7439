#pragma once

#include "app/CompanyList.h"
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "cli/CliContext.h"

#include <QCommandLineParser>
#include <QDate>
#include <functional>
#include <memory>

namespace quorvel::cli {

// The options every command that works on a company shares, and the login they lead to:
//   --company CODE --user ID [--period YYYYMM] [--cycle C] [--password-file FILE]
// The login follows the dialog's rules (service login and MASTER included, no attempt limit), and a
// successful one refreshes the user's service rows as the desktop does.
class CompanyLoginOptions {
public:
    // A logged-in company: the session stays connected for the command's work.
    struct LoggedIn {
        std::unique_ptr<CompanySession> session;
        CompanyList::Company company;
        LoginResult login;
        ServiceRowPreparer::Outcome prepared;
    };

    explicit CompanyLoginOptions(std::function<QDate()> today = &QDate::currentDate);

    void addTo(QCommandLineParser& parser) const;

    // UsageError for missing or malformed options, LoginRefused with the dialog's message for a refused
    // login, the database client's error when the company cannot be reached.
    LoggedIn logIn(const QCommandLineParser& parser, CliContext& context) const;

private:
    std::function<QDate()> m_today;
};

} // namespace quorvel::cli
