#pragma once

#include "dispatch/run/SendJournalEntry.h"

#include <QList>
#include <QString>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The send journal as the office reads it ("Send History"): the latest entry first, each with the
// employee's name from the company's employee table (EMPLOYEE.EMP_NAME, as the recipient list shows it),
// narrowed by period, cycle and a text found in the employee's number or name.
class SendHistory {
public:
    struct Filter {
        QString period; // exact; empty: all
        QString cycle;  // exact; empty: all
        // Case-insensitive, anywhere in the employee number or the name ("0002", "tan"); empty: all.
        QString employee;
    };
    struct Row {
        SendJournalEntry entry;
        QString name;    // empty for an employee no longer in the employee table
        QString outcome; // "accepted", ..., "in doubt" or "in doubt, sent again since"
    };

    explicit SendHistory(data::Connection& company) : m_company(company) {}

    QList<Row> rows(const Filter& filter) const;

private:
    data::Connection& m_company;
};

} // namespace quorvel::dispatch
