/*
 * Describes the payroll tables as plain data and turns each layout into statements for a
 * DatabaseEngine. masterTable and companyTables return the layouts. createStatement builds one
 * CREATE TABLE, choosing column types and quoting for the engine's kind. create executes that
 * statement and then one CREATE INDEX for each column list in the layout's indexes.
 */
#include "data/PayrollSchema.h"

#include "data/DatabaseEngine.h"

namespace quorvel::data {

using FT = PayrollSchema::FieldType;

namespace {

// Gives every listed name the type Text and keeps the order given; createStatement emits columns
// in list order.
QList<PayrollSchema::Field> textFields(std::initializer_list<const char*> names)
{
    QList<PayrollSchema::Field> fields;
    for (const char* name : names)
        fields.append({name, FT::Text});
    return fields;
}

// Text and Memo both become TEXT. Number and Blob are the only types that differ by engine: DOUBLE
// PRECISION and BYTEA on PostgreSQL, NUMERIC and BLOB otherwise. The return after the switch is
// reached only for a value outside the enumerators.
QString typeName(EngineKind engine, FT type)
{
    const bool pg = engine == EngineKind::Postgres;
    switch (type) {
    case FT::Text:
    case FT::Memo:
        return QStringLiteral("TEXT");
    case FT::Integer:
        return QStringLiteral("INTEGER");
    case FT::Number:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("NUMERIC");
    case FT::Date:
        return QStringLiteral("DATE");
    case FT::Logical:
        return QStringLiteral("BOOLEAN");
    case FT::Blob:
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

} // namespace

PayrollSchema::TableLayout PayrollSchema::masterTable()
{
    return {"MCOMPANY",
            {{"COMPANY_CODE", FT::Text}, {"COMPANY_NAME", FT::Text}, {"TOTAL_STAFF", FT::Integer}},
            {QStringLiteral("COMPANY_CODE")},
            {}};
}

QList<PayrollSchema::TableLayout> PayrollSchema::companyTables(bool withPayslipDocuments)
{
    // Shared tail of QUERY, PQUERY and CQUERY; each of those layouts puts its own key columns in
    // front of it.
    const auto queryFields = textFields({"FIELD", "OP", "VALUE", "TYPE", "STATUS", "STATUS2", "RELATION"});

    QList<Field> employee = textFields({"EMP_NO", "EMP_NAME", "EMAIL_AC_NO", "DEPARTMENT_CODE", "E_PASS",
                                        "NEW_IC", "MESSAGE1", "COMPANY_CODE"});
    employee += {{"LAST_PAYMENT_DATE", FT::Date},
                 {"DOB", FT::Date},
                 {"HIRED_DATE", FT::Date},
                 {"TERMINATION_DATE", FT::Date},
                 {"BONUS_FACTOR", FT::Number}};

    QList<Field> empserv = textFields({"EMP_NO", "USERID", "EMPSTATUS"});
    for (const char* name :
         {"AGE", "LEN_OF_SVS_MTH", "LEN_OF_SVS_YRS", "OLD_SALARY", "INCREMENT_SALARY", "NEW_SALARY"})
        empserv.append({name, FT::Number});
    empserv += textFields({"CATEGORY", "SHIFT_WORKER", "UNIT", "JOBLEVEL", "SERVICE_GRADE",
                           "FESTIVAL_ADVANCE", "TENURE_SERV", "DEPARTMENT", "OCCUPATION", "COST_CENTRE"});

    // TPAYSLIP has no primary key; its rows are reached through the index on PERIOD, CYCLE and
    // EMPCODE. The TPAYSLIP blob column is added only when withPayslipDocuments is true.
    QList<Field> payslip = textFields({"EMPCODE", "PERIOD", "CYCLE"});
    payslip.append({"PAYSLIP", FT::Memo});
    if (withPayslipDocuments)
        payslip.append({"TPAYSLIP", FT::Blob});

    // QUERY is keyed by CODE plus an integer ID. PQUERY and CQUERY carry only a text CODE, which
    // is indexed but not unique.
    QList<Field> query = {{"CODE", FT::Text}, {"ID", FT::Integer}};
    query += queryFields;
    QList<Field> userQuery = textFields({"CODE"});
    userQuery += queryFields;

    // Serves as the primary key of QUERYHD and as the single index of PQUERY and CQUERY.
    const QStringList code{QStringLiteral("CODE")};
    return {
        {"PAYPARA1", {{"YEAR", FT::Integer}, {"MASTER", FT::Text}}, {QStringLiteral("YEAR")}, {}},
        {"PASS",
         textFields({"ID", "PASSWORD", "PERIOD", "CYCLE", "HIDEWAGE", "QUERY"}),
         {QStringLiteral("ID")},
         {}},
        {"PASSTBL",
         {{"ID", FT::Text}, {"MENU", FT::Text}, {"ACCESS", FT::Logical}},
         {QStringLiteral("ID"), QStringLiteral("MENU")},
         {}},
        {"EMPLOYEE", employee, {QStringLiteral("EMP_NO")}, {{QStringLiteral("EMP_NAME")}}},
        {"EMPSERV",
         empserv,
         {QStringLiteral("EMP_NO"), QStringLiteral("USERID")},
         {{QStringLiteral("USERID")}}},
        {"TPAYSLIP",
         payslip,
         {},
         {{QStringLiteral("PERIOD"), QStringLiteral("CYCLE"), QStringLiteral("EMPCODE")}}},
        {"INTPASS", textFields({"ID", "PASSWORD"}), {QStringLiteral("ID")}, {}},
        {"CUSTOM", textFields({"PROGRAM", "PARAMETER"}), {}, {}},
        {"EMAILPROFILE",
         textFields({"USERID", "IP", "NAME", "EMAIL", "PWD", "DATAPATH", "PROTOCAL", "FILETYPE", "PASSREAD",
                     "LOTUS_FILE_NAME"}),
         {QStringLiteral("USERID")},
         {}},
        {"LEAVESET", {{"PERIOD", FT::Text}, {"CUT_OFF_DATE", FT::Integer}}, {QStringLiteral("PERIOD")}, {}},
        {"PGRP_TRX",
         textFields({"PAY_GROUP", "YEAR", "PERIOD"}),
         {},
         {{QStringLiteral("PAY_GROUP"), QStringLiteral("YEAR"), QStringLiteral("PERIOD")}}},
        {"EMP_PROS",
         {{"EMP_CODE", FT::Text}, {"PAY_EFFECTIVE_DATE", FT::Date}, {"ID", FT::Text}},
         {},
         {{QStringLiteral("EMP_CODE"), QStringLiteral("PAY_EFFECTIVE_DATE"), QStringLiteral("ID")}}},
        {"CODE",
         textFields({"CODE", "CATEGORY"}),
         {},
         {{QStringLiteral("CODE"), QStringLiteral("CATEGORY")}}},
        {"QUERYHD", textFields({"CODE", "DESCRIPTION"}), code, {}},
        {"QUERY", query, {QStringLiteral("CODE"), QStringLiteral("ID")}, {}},
        {"PQUERY", userQuery, {}, {code}},
        {"CQUERY", userQuery, {}, {code}},
    };
}

// Example on PostgreSQL for PASSTBL: CREATE TABLE PASSTBL (row id column, ID TEXT, MENU TEXT,
// ACCESS BOOLEAN, PRIMARY KEY (ID,MENU)). Each table and field name goes through
// engine.quoteIdentifier.
QString PayrollSchema::createStatement(const DatabaseEngine& engine, const TableLayout& table)
{
    QStringList columns;
    // Only PostgreSQL tables get the identity row-id column, placed first. It is declared UNIQUE
    // rather than PRIMARY KEY so that the layout's own key can still follow.
    if (engine.kind() == EngineKind::Postgres)
        columns << engine.rowIdColumn() + QStringLiteral(" BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE");
    for (const Field& field : table.fields)
        columns << engine.quoteIdentifier(QLatin1String(field.name)) + QLatin1Char(' ') +
                       typeName(engine.kind(), field.type);
    // A layout with an empty primaryKey, such as TPAYSLIP or CUSTOM, gets no PRIMARY KEY clause.
    if (!table.primaryKey.isEmpty()) {
        QStringList key;
        for (const QString& field : table.primaryKey)
            key << engine.quoteIdentifier(field);
        columns << QStringLiteral("PRIMARY KEY (") + key.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE ") + engine.quoteIdentifier(QLatin1String(table.name)) +
           QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The table must exist before its indexes can be created. Index names are IX_<table>_<n>, with n
// counting from 1 in list order; for example, EMPSERV's only index becomes IX_EMPSERV_1.
void PayrollSchema::create(DatabaseEngine& engine, const TableLayout& table)
{
    engine.execute(createStatement(engine, table));
    // The counter restarts for each table, so names stay distinct only because the table name is
    // part of each one.
    int n = 0;
    for (const QStringList& index : table.indexes) {
        QStringList fields;
        for (const QString& field : index)
            fields << engine.quoteIdentifier(field);
        engine.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                           .arg(engine.quoteIdentifier(
                                    QStringLiteral("IX_%1_%2").arg(QLatin1String(table.name)).arg(++n)),
                                engine.quoteIdentifier(QLatin1String(table.name)),
                                fields.join(QLatin1Char(','))));
    }
}

} // namespace quorvel::data
