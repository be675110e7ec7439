/*
 * Read-only keyed look-up on one table, opened lazily at the first find. A hit returns a copy of
 * the current record through record().
 */
#include "dispatch/run/TableLookup.h"

namespace quorvel::dispatch {

TableLookup::TableLookup(data::Connection& company, const QString& tableName, const QString& keyField)
    : m_table(company, tableName)
{
    m_table.setIndexFieldNames(keyField);
    m_table.setReadOnly(true);
}

std::optional<data::Record> TableLookup::find(const QString& key)
{
    if (!m_table.isOpen())
        m_table.open();
    if (!m_table.findKey({key}))
        return std::nullopt;
    return m_table.record();
}

} // namespace quorvel::dispatch
