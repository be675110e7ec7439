#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace quorvel::passwords {

// One line of the password report.
struct PasswordReportRow {
    QString empNo;
    QString empName;
    QString password;
};

// Everything the password report's pages show.
struct PasswordReportContent {
    QString companyName;
    QString queryDescription; // after "Query :"
    QDate date;               // printed as dd/mm/yyyy
    QList<PasswordReportRow> rows;
};

} // namespace quorvel::passwords
