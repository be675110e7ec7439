#pragma once

#include "data/Table.h"

#include <QString>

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
    void UPDATE_STATUS(const QString& EMP_NO);

private:
    data::Connection& m_company;
    QString m_userId;
    data::Table m_empserv;
};

} // namespace quorvel::dispatch
