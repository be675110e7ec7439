#pragma once

#include "app/CompanyList.h"
#include "data/Connection.h"
#include "data/Table.h"

namespace quorvel {

// The installation's master list as the company window holds it: the master connection on the base
// folder and "MCOMPANY.ADT" in code order, whose current row is the selected company.
class CompanyCatalog {
public:
    CompanyCatalog();
    CompanyCatalog(const CompanyCatalog&) = delete;
    CompanyCatalog& operator=(const CompanyCatalog&) = delete;

    // Connects to the base folder and opens the master table; raises the database client's error.
    void open(const QString& basePath);
    bool isOpen() const { return m_table.isOpen(); }

    // Adds up TOTAL_STAFF over every company with the list's display updates suspended. The walk leaves
    // the last company in code order as the current one.
    qint64 addUpStaff();

    // Every company in code order, read without moving the current row.
    QList<CompanyList::Company> companies();
    // The current row; empty when the list is empty or not open.
    std::optional<CompanyList::Company> current() const;
    // Makes the company with this code the current one; false when there is none.
    bool select(const QString& code);

    // "Local Server  SQLite ..." – the master connection's type and the engine's version.
    QString serverLabel() const;

    data::Table& table() { return m_table; }
    data::Connection& connection() { return m_connection; }

private:
    data::Connection m_connection;
    data::Table m_table;
};

} // namespace quorvel
