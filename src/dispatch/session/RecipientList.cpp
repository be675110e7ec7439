/*
 * Keeps an in-memory list of recipients (employee number, address, name) loaded by a database
 * statement, with a current row and an ordered selection. arrfield builds the preset restriction
 * and loads the default list. SortRecipients, sortBy and Select reload through open, but refuse to
 * run until that restriction exists. Each reload clears the selection, the current row and the
 * employee-number index. The selection is kept twice: m_selection holds rows in the order they
 * were picked, and m_isSelected holds one flag per row.
 */
#include "dispatch/session/RecipientList.h"

#include "common/Operator.h"
#include "common/ProgressMessage.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PresetQuery.h"
#include "dispatch/session/RecipientStatement.h"

namespace quorvel::dispatch {

namespace {

// These are the three tables whose password setTablePassword passes to the load query.
const QStringList encryptedTables{QStringLiteral("employee.adt"), QStringLiteral("tpayslip.adt"),
                                  QStringLiteral("empserv.adt")};

} // namespace

const QString RecipientList::selectedField = QStringLiteral("Selected");

const QList<RecipientList::Column>& RecipientList::gridColumns()
{
    static const QList<Column> columns{{selectedField, 9, QStringLiteral("Send To?")},
                                       {QStringLiteral("EMP_NO"), 12, QStringLiteral("Employee No")},
                                       {QStringLiteral("EMAIL_AC_NO"), 40, QStringLiteral("Email Address")},
                                       {QStringLiteral("EMP_NAME"), 35, QStringLiteral("Name")}};
    return columns;
}

// Pairs the model's reset signals around a reload, also when the reload fails half-way.
class RecipientList::Reload {
public:
    explicit Reload(RecipientList& list) : m_list(list) { Q_EMIT m_list.aboutToReload(); }
    ~Reload() { Q_EMIT m_list.reloaded(); }
    Reload(const Reload&) = delete;
    Reload& operator=(const Reload&) = delete;

private:
    RecipientList& m_list;
};

RecipientList::RecipientList(data::Connection& connection, Operator& op, QObject* parent)
    : QObject(parent), m_connection(connection), m_operator(op), m_query(connection)
{
    // Whatever a statement selects, the list keeps these three; the memo and the stored document stay
    // in the database.
    m_query.setFieldsToRead(
        {QStringLiteral("emp_no"), QStringLiteral("email_ac_no"), QStringLiteral("emp_name")});
}

void RecipientList::setTablePassword(const QString& password)
{
    m_tablePassword = password;
    // An empty password is stored but not passed to the load query. storedPayslip skips it too.
    if (password.isEmpty())
        return;
    for (const QString& table : encryptedTables)
        m_query.setTablePassword(table, password);
}

void RecipientList::arrfield(const QString& /*querystr*/)
{
    // The restriction is built before the progress window shows: a preset row the database cannot take
    // ends the load before anything is drawn.
    const data::PresetQuery preset(m_connection, {m_login.userid, m_login.period, m_login.isHideWage});
    m_cQueryStr = preset.buildCQueryStr();
    // This is set before the load, so a failed first load still lets sort and Select run. If
    // buildCQueryStr throws, it stays false and those calls throw.
    m_restrictionBuilt = true;
    const ProgressMessageShown shown(m_progress, m_progressCount,
                                     QStringLiteral("Prepare to open tables....."));
    m_orderField = QStringLiteral("EMP_NO");
    open(RecipientStatement::defaultLoad(m_pdfPayslipField, m_cQueryStr));
}

void RecipientList::close()
{
    const Reload reload(*this);
    // Unlike open, close also forgets the restriction, so any later sort or Select throws until
    // arrfield runs again.
    m_open = false;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_firstRowOf.clear();
    m_current = -1;
    m_selection.clear();
    m_isSelected.clear();
    m_statement.clear();
    m_cQueryStr.clear();
    m_restrictionBuilt = false;
    m_orderField.clear();
    m_query.close();
}

void RecipientList::checkRestrictionBuilt() const
{
    if (!m_restrictionBuilt)
        throw QuorvelError(QStringLiteral("The recipient list was not loaded when the window opened. Close "
                                          "the window, correct what the message then said and open it "
                                          "again."));
}

void RecipientList::SortRecipients(const QString& fieldName)
{
    checkRestrictionBuilt();
    const ProgressMessageShown shown(m_progress, m_progressCount,
                                     QStringLiteral("Prepare to sort tables....."));
    m_orderField = fieldName;
    open(RecipientStatement::sort(m_pdfPayslipField, m_cQueryStr, fieldName));
}

void RecipientList::sortBy(const QString& fieldName)
{
    clearSelection();
    // Choosing the Selected column only clears the selection; the list is not reloaded.
    if (fieldName == selectedField)
        return;
    SortRecipients(fieldName);
}

bool RecipientList::Select(const QString& presetClause)
{
    checkRestrictionBuilt();
    const QStringList statement = RecipientStatement::select(presetClause, m_cQueryStr);
    // Database and program errors are shown to the operator with the statement, not thrown. The
    // selection is still rebuilt, so a failed load ends with an empty list, nothing selected and
    // false.
    bool opened = true;
    m_orderField = QStringLiteral("EMP_NAME");
    try {
        open(statement);
    } catch (const data::DbError& e) {
        m_operator.error(RecipientStatement::selectErrorText(e.message(), statement));
        opened = false;
    } catch (const QuorvelError& e) {
        m_operator.error(RecipientStatement::selectErrorText(e.text(), statement));
        opened = false;
    }
    clearSelection();
    selectAll();
    return opened;
}

void RecipientList::prepareStatement()
{
    m_query.setParam(QStringLiteral("userid"), m_login.userid);
    m_query.setParam(QStringLiteral("period"), m_login.period);
    m_query.setParam(QStringLiteral("cycle"), m_login.cycle);
    clearSelection();
}

void RecipientList::open(const QStringList& statement)
{
    const Reload reload(*this);
    m_open = false;
    m_rows.clear();
    m_firstRowOf.clear();
    m_current = -1;
    m_statement = statement;
    // The statement runs as written, inside a select of the three columns the list keeps: the engine
    // then never reads the payslip memo or the stored document, which would otherwise travel through its
    // sort for every row (seconds and hundreds of megabytes for a large company).
    m_query.setSql(QStringList{QStringLiteral("select emp_no, email_ac_no, emp_name from (")} + statement +
                   QStringList{QStringLiteral(") recipients")});
    prepareStatement();
    m_isSelected.clear();
    try {
        m_query.prepare();
        m_query.open();
        readRows();
    } catch (const data::DbError& e) {
        abandonLoad();
        // The rethrown error carries the caller's statement lines joined by CRLF, not the wrapping
        // select, so the message shows the statement as it was written.
        throw data::DbError(e.message(), statement.join(QStringLiteral("\r\n")));
    } catch (...) {
        abandonLoad();
        throw;
    }
    // The rows are copied out by now, so the cursor can be closed without affecting the list.
    m_query.close();
    // A large company's list stays for the whole session: without the room left over from growing it.
    m_rows.shrink_to_fit();
    // Every successful load starts with nothing selected and the first row current, or -1 when the
    // statement returned no rows.
    m_isSelected.assign(m_rows.size(), false);
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
}

void RecipientList::abandonLoad()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_query.close();
}

void RecipientList::readRows()
{
    const data::Record& record = m_query.record();
    const int empNo = record.indexOf(QStringLiteral("emp_no"));
    const int email = record.indexOf(QStringLiteral("email_ac_no"));
    const int name = record.indexOf(QStringLiteral("emp_name"));
    // emp_no is required. A missing address or name column gives empty text in every row instead.
    if (empNo < 0)
        throw data::DbError(QStringLiteral("The recipient list has no column emp_no"), m_query.sqlText());
    const auto text = [](const data::Record& r, int column) {
        return column < 0 ? QString() : data::Record::toText(r.values().at(column));
    };
    for (; !m_query.eof(); m_query.next()) {
        const data::Record& r = m_query.record();
        m_rows.push_back(Row{text(r, empNo), text(r, email), text(r, name)});
    }
}

bool RecipientList::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    m_current = row;
    return true;
}

int RecipientList::locate(const QString& empNo)
{
    const int row = rowOf(empNo);
    if (row >= 0)
        m_current = row;
    return row;
}

int RecipientList::rowOf(const QString& empNo) const
{
    // The index is built lazily on the first look-up after a load, and open and close clear it.
    // Walking from the last row to the first lets earlier rows overwrite later ones, so a
    // duplicated number maps to its first row: rows 2 and 5 both holding E1 give 2.
    if (m_firstRowOf.isEmpty() && !m_rows.empty()) {
        m_firstRowOf.reserve(qsizetype(m_rows.size()));
        for (int row = int(m_rows.size()) - 1; row >= 0; --row)
            m_firstRowOf.insert(m_rows[size_t(row)].empNo, row);
    }
    return m_firstRowOf.value(empNo, -1);
}

QByteArray RecipientList::storedPayslip(int row)
{
    // Empty when there is no stored document column, the row is out of range, or no payslip row
    // matches the employee, period and cycle.
    if (!m_pdfPayslipField || row < 0 || row >= rowCount())
        return {};
    // A separate query, so fetching a document leaves the load query and the list untouched.
    data::Query query(m_connection);
    if (!m_tablePassword.isEmpty())
        query.setTablePassword(QStringLiteral("tpayslip.adt"), m_tablePassword);
    query.setSql(RecipientStatement::storedPayslip());
    query.setParam(QStringLiteral("emp_no"), empNo(row));
    query.setParam(QStringLiteral("period"), m_login.period);
    query.setParam(QStringLiteral("cycle"), m_login.cycle);
    query.open();
    return query.eof() ? QByteArray() : query.record().asBytes(QStringLiteral("tpayslip"));
}

void RecipientList::selectRow(int row)
{
    // Out-of-range and already selected rows are ignored, which keeps m_selection free of
    // duplicates.
    if (row < 0 || row >= rowCount() || m_isSelected[size_t(row)])
        return;
    m_isSelected[size_t(row)] = true;
    m_selection.push_back(row);
    Q_EMIT rowSelectionChanged(row);
}

void RecipientList::unselectRow(int row)
{
    if (!isSelected(row))
        return;
    m_isSelected[size_t(row)] = false;
    // Removes the row from the pick order; the other rows keep their order.
    std::erase(m_selection, row);
    Q_EMIT rowSelectionChanged(row);
}

void RecipientList::toggleRow(int row)
{
    if (isSelected(row))
        unselectRow(row);
    else
        selectRow(row);
}

void RecipientList::selectRange(int from, int to)
{
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    // The range is put in order and clipped to the list: from 8 to 3 on a five-row list selects
    // rows 3 and 4. It emits one selectionReset for the whole range instead of one signal per row.
    to = std::min(to, rowCount() - 1);
    for (int row = from; row <= to; ++row) {
        if (!m_isSelected[size_t(row)]) {
            m_isSelected[size_t(row)] = true;
            m_selection.push_back(row);
        }
    }
    Q_EMIT selectionReset();
}

void RecipientList::selectAll()
{
    // Rebuilds the pick order as row order, replacing any earlier click order.
    m_selection.clear();
    m_selection.reserve(m_rows.size());
    for (int row = 0; row < rowCount(); ++row)
        m_selection.push_back(row);
    m_isSelected.assign(m_rows.size(), true);
    Q_EMIT selectionReset();
}

void RecipientList::clearSelection()
{
    m_selection.clear();
    // Emits selectionReset even on an empty list, so a view resyncs after every reload.
    m_isSelected.assign(m_rows.size(), false);
    Q_EMIT selectionReset();
}

} // namespace quorvel::dispatch
