#pragma once

#include "dispatch/reports/SendListingContent.h"

#include <QStringList>

namespace quorvel::data {
class Query;
}

namespace quorvel::dispatch {

// The status query as the send listing uses it: the employees whose service row of the user says EMPSTATUS
// "I", in company-code order and by employee number within a company.
class SendListingQuery {
public:
    // The statement, one entry per line (trailing blanks belong to it).
    static const QStringList& statementLines();

    // Closes the query, replaces its statement, sets USERID, opens it and reads every row. The query is the
    // dispatch window's, which was given the table passwords when the window was shown.
    static QList<SendListingRow> read(data::Query& query, const QString& userId);
};

} // namespace quorvel::dispatch
