#pragma once

#include "data/Record.h"
#include "data/Table.h"

#include <optional>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// Finds rows of one table by the leading field of an index, opening the table at the first look-up.
class TableLookup {
public:
    TableLookup(data::Connection& company, const QString& tableName, const QString& keyField);

    // The first row whose key field equals key (exactly), or nothing.
    std::optional<data::Record> find(const QString& key);

private:
    data::Table m_table;
};

} // namespace quorvel::dispatch
