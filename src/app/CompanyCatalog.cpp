/*
 * Keeps the company master list open on a connection of its own, and its current row stands for
 * the selected company. open must come first: it closes and disconnects any earlier table, then
 * opens MCOMPANY.ADT in COMPANY_CODE order. While the table is closed, companies, current and
 * select give an empty list, no value or false. addUpStaff leaves the row where its walk ends,
 * while companies puts the row back afterwards.
 */
#include "app/CompanyCatalog.h"

namespace quorvel {

namespace {
CompanyList::Company companyOf(const data::Table& table)
{
    return {table.asString(QStringLiteral("COMPANY_CODE")), table.asString(QStringLiteral("COMPANY_NAME")),
            table.asInteger(QStringLiteral("TOTAL_STAFF"))};
}
} // namespace

CompanyCatalog::CompanyCatalog() : m_table(m_connection) {}

void CompanyCatalog::open(const QString& basePath)
{
    m_table.close();
    m_connection.disconnect();
    m_connection.setPath(basePath);
    m_connection.connect();
    m_table.setTableName(QStringLiteral("MCOMPANY.ADT"));
    m_table.setIndexFieldNames(QStringLiteral("COMPANY_CODE"));
    m_table.open();
}

qint64 CompanyCatalog::addUpStaff()
{
    const data::DisplayUpdatesSuspended suspended(m_table.displayUpdates());
    qint64 total = 0;
    for (m_table.first(); !m_table.eof(); m_table.next())
        total += m_table.asInteger(QStringLiteral("TOTAL_STAFF"));
    return total;
}

QList<CompanyList::Company> CompanyCatalog::companies()
{
    QList<CompanyList::Company> list;
    if (!m_table.isOpen())
        return list;
    const data::Table::Bookmark mark = m_table.bookmark();
    // The end-of-table state is saved with the bookmark, because the bookmark alone gives no way
    // back past the last row.
    const bool atEnd = m_table.eof();
    for (m_table.first(); !m_table.eof(); m_table.next())
        list << companyOf(m_table);
    // An invalid bookmark, as on an empty table, leaves the row where the walk ended.
    if (mark.isValid())
        m_table.gotoBookmark(mark);
    if (atEnd && !list.isEmpty())
        m_table.next(); // the walk's end state: still on the last row
    return list;
}

std::optional<CompanyList::Company> CompanyCatalog::current() const
{
    if (!m_table.isOpen() || !m_table.bookmark().isValid())
        return std::nullopt;
    return companyOf(m_table);
}

bool CompanyCatalog::select(const QString& code)
{
    if (!m_table.isOpen())
        return false;
    return m_table.findKey({code});
}

QString CompanyCatalog::serverLabel() const
{
    const QString type = m_connection.connectionType();
    const bool known = type == QLatin1String("Local") || type == QLatin1String("Remote") ||
                       type == QLatin1String("Internet");
    // Any other connection type is left out, so the label then starts with " Server  ".
    return (known ? type : QString()) + QStringLiteral(" Server  ") + m_connection.clientVersion();
}

} // namespace quorvel
