#pragma once

#include "app/CompanyList.h"
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "cli/CliContext.h"
#include "dispatch/run/DispatchRunLock.h"

#include <QCommandLineParser>
#include <QDate>
#include <functional>
#include <memory>

namespace quorvel::cli {

// The options every command that works on a company shares, and the login they lead to:
//   --company CODE --user ID [--period YYYYMM] [--cycle C] [--password-file FILE]
// The login follows the dialog's rules (service login and MASTER included, no attempt limit), and a
// successful one refreshes the user's service rows as the desktop does, unless a dispatch run of the user
// is in progress elsewhere (dispatch::ServiceRowRefresh).
class CompanyLoginOptions {
public:
    // A logged-in company: the session stays connected for the command's work.
    struct LoggedIn {
        std::unique_ptr<CompanySession> session;
        CompanyList::Company company;
        LoginResult login;
        ServiceRowPreparer::Outcome prepared;
        // The user's run lock, for a login made for a dispatch run (RunLock::TakeForRun).
        std::unique_ptr<dispatch::DispatchRunLock> runLock;
    };

    // Whether the login is the start of a dispatch run.
    enum class RunLock {
        // No: it leaves the service rows alone while a run of the user is in progress elsewhere.
        Respect,
        // Yes: it takes the user's run lock before it writes anything and keeps it in LoggedIn::runLock;
        // while another run holds it, the login is refused with QuorvelError naming the holder.
        TakeForRun,
    };

    explicit CompanyLoginOptions(std::function<QDate()> today = &QDate::currentDate);

    void addTo(QCommandLineParser& parser) const;

    // UsageError for missing or malformed options, LoginRefused with the dialog's message for a refused
    // login, the database client's error when the company cannot be reached.
    LoggedIn logIn(const QCommandLineParser& parser, CliContext& context,
                   RunLock runLock = RunLock::Respect) const;

private:
    std::function<QDate()> m_today;
};

} // namespace quorvel::cli
