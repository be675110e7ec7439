#pragma once

#include "data/EngineKind.h"

#include <QStringList>

namespace quorvel::data {

class DatabaseEngine;

// The layout of the payroll tables this system works on. The payroll system owns these tables; only
// installers of demo and test installations create them.
class PayrollSchema {
public:
    enum class FieldType { Text, Integer, Number, Date, Logical, Memo, Blob };
    struct Field {
        const char* name;
        FieldType type;
    };
    struct TableLayout {
        const char* name;
        QList<Field> fields;
        QStringList primaryKey;
        QList<QStringList> indexes;
    };

    static TableLayout masterTable();
    // Every company table; the payslip table's TPAYSLIP blob column only when asked for.
    static QList<TableLayout> companyTables(bool withPayslipDocuments);

    static void create(DatabaseEngine& engine, const TableLayout& table);
    static QString createStatement(const DatabaseEngine& engine, const TableLayout& table);
};

} // namespace quorvel::data
