/*
 * Adapts the session's recipient list to what a dispatch run and the payslip preview ask for. Each
 * call reaches the list through the session when it is made, so it sees the list as it stands
 * after any reload or close. Lookups by employee number use the list's first-row index and never
 * move the current row. Row-based calls pass row positions straight through to the list.
 */
#include "dispatch/session/RecipientListSelection.h"

#include "dispatch/session/DispatchSession.h"

namespace quorvel::dispatch {

QStringList RecipientListSelection::selectedEmployees() const
{
    const RecipientList& list = m_session.recipients();
    QStringList employees;
    employees.reserve(qsizetype(list.selection().size()));
    for (const RecipientList::Bookmark row : list.selection()) {
        // Bookmarks outside the current rows are skipped rather than read, so a stale bookmark
        // yields one employee fewer instead of an out-of-range access.
        if (row >= 0 && row < list.rowCount())
            employees << list.empNo(row);
    }
    return employees;
}

int RecipientListSelection::rowOf(const QString& employeeNumber) const
{
    return m_session.recipients().rowOf(employeeNumber);
}

std::optional<DispatchRecipientRow> RecipientListSelection::read(const QString& employeeNumber,
                                                                 StoredPdf storedPdf)
{
    // rowOf leaves the current row where it is, so reading a recipient does not move the grid; an
    // employee number on several rows resolves to its first row.
    const int row = rowOf(employeeNumber);
    if (row < 0)
        return std::nullopt;
    RecipientList& list = m_session.recipients();
    DispatchRecipientRow result;
    result.employeeNumber = list.empNo(row);
    result.name = list.name(row);
    // The document is fetched only when the caller asks for it and the table has the column;
    // otherwise result.storedPdf keeps its default value.
    if (storedPdf == StoredPdf::Read && list.pdfPayslipField())
        result.storedPdf = list.storedPayslip(row);
    return result;
}

void RecipientListSelection::moveTo(const QString& employeeNumber)
{
    m_session.recipients().locate(employeeNumber);
}

void RecipientListSelection::clearSelection()
{
    m_session.recipients().clearSelection();
}

void RecipientListSelection::switchRecordFilterOff()
{
    m_session.setEmployeeFilter(false);
}

std::vector<int> RecipientListSelection::selectedRows() const
{
    const std::vector<RecipientList::Bookmark>& selection = m_session.recipients().selection();
    return std::vector<int>(selection.begin(), selection.end());
}

void RecipientListSelection::setCurrentRow(int row)
{
    m_session.recipients().setCurrentRow(row);
}

QString RecipientListSelection::empNo(int row) const
{
    return m_session.recipients().empNo(row);
}

std::optional<QByteArray> RecipientListSelection::storedPayslip(int row)
{
    RecipientList& list = m_session.recipients();
    // nullopt means the table has no document column, while an empty array means this payslip has
    // no document.
    if (!list.pdfPayslipField())
        return std::nullopt;
    return list.storedPayslip(row);
}

} // namespace quorvel::dispatch
