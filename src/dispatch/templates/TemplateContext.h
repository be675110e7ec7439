#pragma once

#include "data/Record.h"

#include <QString>
#include <functional>
#include <optional>

namespace quorvel::dispatch {

// What the template tags draw on during one dispatch run. The look-ups are callbacks so that the run
// can answer them from its open tables and tests from plain records.
struct TemplateContext {
    using Lookup = std::function<std::optional<data::Record>(const QString& key)>;

    QString period;      // payroll period "YYYYMM"
    QString cycle;       // pay cycle
    QString companyName; // COMPANY_NAME of the selected company
    bool isELeave = false;

    // The employee table's record whose EMP_NO is the key; nothing when there is none.
    Lookup findEmployee;
    // The INTPASS.ADT row whose ID is the key (its PASSWORD is the e-leave login password).
    Lookup findInternetPassword;
};

// The recipient list row being processed.
struct Recipient {
    QString employeeNumber; // the row's EMP_NO
    QString name;           // the row's EMP_NAME
};

} // namespace quorvel::dispatch
