#pragma once

#include <QDate>
#include <QStringList>

namespace quorvel {

// Deterministic, fictional payroll data for demo and test installations: the same employee number
// always gives the same person, dates, password and payslip.
class DemoPayroll {
public:
    struct Employee {
        QString empNo;
        QString name;
        QString email;      // empty: the employee has no e-mail address
        QString department; // also the service row's DEPARTMENT
        QString password;   // E_PASS; may be empty
        QString identityCard;
        QDate dateOfBirth; // invalid: none recorded
        QDate hiredDate;
        QDate terminationDate; // invalid: still employed
        QDate lastPaymentDate;
        double bonusFactor = 0;
        QStringList cycles; // the pay cycles with payslips
    };

    // The two payroll periods with payslips, oldest first, and the cycles used.
    static QStringList periods() { return {QStringLiteral("202611"), QStringLiteral("202612")}; }
    static QString currentPeriod() { return periods().constLast(); }

    // Employee number i (1-based) of a company with the given prefix. The first few numbers carry the
    // special cases tests rely on: see the implementation.
    static Employee employee(const QString& prefix, int i);
    static QString payslipText(const QString& companyName, const Employee& employee, const QString& period,
                               const QString& cycle);
};

} // namespace quorvel
