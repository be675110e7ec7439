#pragma once

#include "data/Table.h"

#include <QString>
#include <chrono>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The send status of the user's service rows (EMPSTATUS of EMPSERV.ADT): null after a reset, "I" once the
// employee's message has been accepted by the transport.
class SendStatus {
public:
    SendStatus(data::Connection& company, QString userId);

    // Every row of the user back to null, before a payslip or password run.
    void reset();

    // Records one employee as sent; a user without a row for the employee gets one.
    void markSent(const QString& EMP_NO);

    // How often and how far apart a run's group of marks tries to commit (MarkGroup: a mark that cannot be
    // written at once, with the database locked past its busy time-out or a full disk, is tried again for a
    // while, since losing it would have the employee mailed again); the first pause doubles up to the last
    // try.
    void setRetry(int attempts, std::chrono::milliseconds firstPause)
    {
        m_attempts = attempts;
        m_firstPause = firstPause;
    }
    int attempts() const { return m_attempts; }
    std::chrono::milliseconds firstPause() const { return m_firstPause; }

private:
    data::Connection& m_company;
    QString m_userId;
    data::Table m_empserv;
    int m_attempts = 6;
    std::chrono::milliseconds m_firstPause{500};
};

} // namespace quorvel::dispatch
