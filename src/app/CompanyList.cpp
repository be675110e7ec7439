/*
 * Builds a CompanyList by walking MCOMPANY.ADT in COMPANY_CODE order on the caller's connected
 * master connection. Each row's TOTAL_STAFF is added to the total as the company is appended, so
 * the total always matches the list.
 */
#include "app/CompanyList.h"

#include "data/Table.h"

namespace quorvel {

CompanyList CompanyList::read(data::Connection& master)
{
    data::Table table(master, QStringLiteral("MCOMPANY.ADT"));
    table.setIndexFieldNames(QStringLiteral("COMPANY_CODE"));
    table.open();
    CompanyList list;
    for (table.first(); !table.eof(); table.next()) {
        Company company{table.asString(QStringLiteral("COMPANY_CODE")),
                        table.asString(QStringLiteral("COMPANY_NAME")),
                        table.asInteger(QStringLiteral("TOTAL_STAFF"))};
        list.m_totalStaff += company.staff;
        list.m_companies << company;
    }
    return list;
}

} // namespace quorvel
