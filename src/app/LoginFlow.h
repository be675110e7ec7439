#pragma once

#include "app/LoginCheck.h"
#include "app/LoginResult.h"

#include <QDate>
#include <functional>
#include <optional>

namespace quorvel {

class CompanySession;

// The rules of the login dialog without the dialog: what each showing resets, what leaving the ID and
// period boxes does, the attempt limit and what a closing login hands over. The desktop dialog and the
// command line drive the same object, so both log in by the same rules.
class LoginFlow {
public:
    using Today = std::function<QDate()>;

    // The values a showing puts into the boxes.
    struct Shown {
        QString period;
        QString cycle;
        QString password;
    };
    // The user's stored period and cycle, found when the ID box is left.
    struct StoredChoice {
        QString period;
        QString cycle;
    };
    struct PeriodLeft {
        QString text;    // what the period box holds afterwards
        QString message; // shown to the operator when not empty
    };

    static const QString invalidPeriod;
    static const QString closeFlag; // `CustomizeFlag` value: close without a login
    static constexpr int lastAttempt = 4;

    LoginFlow(CompanySession& session, QString serviceId, QString servicePassword,
              Today today = &QDate::currentDate);

    // `GetLogin`, before the dialog is shown: until a check succeeds, closing means no login.
    void beginGetLogin();
    // Every showing: opens the tables the login and the service preparation use, reopens the user
    // table (so it stands on its first row) and resets the attempt counter.
    Shown show();

    // Leaving the ID box: the user's row gives the period and cycle; a blank period gives cycle "E".
    std::optional<StoredChoice> leaveUserId(const QString& id);

    // The period box: its text on entering is what a bad month restores.
    void enterPeriod(const QString& text) { m_oldPeriod = text; }
    PeriodLeft leavePeriod(const QString& text) const;
    // Spin arrows, Page Up and Page Down; raises the number-conversion error for a period that is not
    // digits, and the box keeps its text.
    static QString stepPeriod(const QString& text, int months);

    // "&Login". Returns the verdict whose message, if any, is to be shown; closeRequested() then tells
    // whether the dialog ends (a success, or the failure of the last attempt). Raises the database
    // client's error when a table cannot be read; the dialog ends too if this was the last attempt.
    LoginCheck::Verdict attempt(const QString& id, const QString& password, const QString& period);
    // "&Logout" and the close box.
    void logout();
    bool closeRequested() const { return m_closeRequested; }

    // Closing the dialog, whatever closed it: the login's values when it succeeded, else nothing.
    std::optional<LoginResult> close(const QString& id, const QString& period, const QString& cycle,
                                     const QString& companyName);

    bool canLogin() const { return m_canLogin; }
    int loginTime() const { return m_loginTime; }
    const QString& customizeFlag() const { return m_customizeFlag; }

private:
    CompanySession& m_session;
    LoginCheck m_check;
    Today m_today;
    int m_loginTime = 1;
    QString m_customizeFlag;
    bool m_canLogin = false;
    bool m_closeRequested = false;
    QString m_oldPeriod;
    std::optional<LoginCheck::Verdict> m_success;
};

} // namespace quorvel
