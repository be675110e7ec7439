#pragma once

#include "data/Query.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

namespace quorvel {
class Operator;
}

namespace quorvel {
class ProgressMessage;
}
namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The dispatch window's recipient list (`wwQuery2`): one row per payslip of the period and cycle within
// the logged-in user's scope, and the selection list – the one ordered record of who is to be mailed.
//
// The list keeps only what the grid shows (employee number, e-mail address, name); a payslip's stored
// document is fetched when it is needed. Ordering and narrowing always go back to the database. The
// selection list holds row positions (the list's bookmarks) in the order rows were added, and every
// reload empties it.
class RecipientList : public QObject {
    Q_OBJECT
public:
    // One grid column: field name, width in characters, title.
    struct Column {
        QString field;
        int width;
        QString title;
    };
    // "Selected" (the "Send To?" check box), "EMP_NO", "EMAIL_AC_NO", "EMP_NAME", in grid order.
    static const QList<Column>& gridColumns();
    static const QString selectedField;

    // The logged-in user's values that every statement of the list depends on.
    struct Login {
        QString userid;
        QString period; // "YYYYMM"
        QString cycle;
        QString isHideWage; // "T": the user's exclusion query applies
    };

    using Bookmark = int; // a row position

    RecipientList(data::Connection& connection, Operator& op, QObject* parent = nullptr);

    void setLogin(const Login& login) { m_login = login; }
    const Login& login() const { return m_login; }
    // Whether the payslip table has the stored document column TPAYSLIP.
    void setPdfPayslipField(bool present) { m_pdfPayslipField = present; }
    bool pdfPayslipField() const { return m_pdfPayslipField; }
    // The window shown while the list loads, and the length of its bar; none for the command line.
    void setProgressMessage(ProgressMessage* window) { m_progress = window; }
    void setProgressCount(int count) { m_progressCount = count; }
    // Gives the list's statements the table password (directory mode only; empty in dictionary mode).
    void setTablePassword(const QString& password);

    // The default load: builds the standing restriction from the user's exclusion and personal queries,
    // then opens the list in employee-number order. querystr is accepted and not used, as always.
    void arrfield(const QString& querystr);
    // Empties the list and the selection list and forgets the standing restriction, so that nothing of
    // an earlier login or company stays on screen to be ticked and mailed until arrfield loads it anew.
    void close();
    // Reloads in ascending order of an employee field, with the standing restriction alone. Sort and
    // Select raise QuorvelError while the list is closed: without the login's standing restriction
    // they would list employees the user may not see.
    void SortRecipients(const QString& fieldName);
    // A click on a column title: empties the selection list, and sorts unless it is the check-box column.
    void sortBy(const QString& fieldName);
    // The employee field the list is in ascending order of ("EMP_NO" after the default load, "EMP_NAME"
    // after Select); empty while the list is closed.
    const QString& orderField() const { return m_orderField; }
    // Narrows the list by a preset query's clause in name order and selects every row. A statement the
    // database refuses is reported through the operator with the statement; the list is then empty and
    // the result false.
    bool Select(const QString& presetClause);

    // The standing restriction, rebuilt by arrfield only.
    const QString& cQueryStr() const { return m_cQueryStr; }
    // The statement the list was last opened with.
    const QStringList& statement() const { return m_statement; }
    data::Query& query() { return m_query; }

    bool isOpen() const { return m_open; }
    int rowCount() const { return int(m_rows.size()); }
    const QString& empNo(int row) const { return m_rows.at(size_t(row)).empNo; }
    const QString& email(int row) const { return m_rows.at(size_t(row)).email; }
    const QString& name(int row) const { return m_rows.at(size_t(row)).name; }

    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);
    // Moves to the first row of the employee (exact, case-sensitive); -1 and no move when there is none.
    int locate(const QString& empNo);
    // The first row of the employee without moving; -1 when there is none. A run looks every employee up
    // this way, so it goes by an index of the rows instead of walking them.
    int rowOf(const QString& empNo) const;

    // The payslip's stored document for a row; empty when the payslip table has no such column or the
    // payslip has none.
    QByteArray storedPayslip(int row);

    // The selection list.
    const std::vector<Bookmark>& selection() const { return m_selection; }
    bool isSelected(int row) const
    {
        return row >= 0 && size_t(row) < m_isSelected.size() && m_isSelected[size_t(row)];
    }
    void selectRow(int row);
    void unselectRow(int row);
    void toggleRow(int row);
    // Adds the rows from one row to another (either order), ascending.
    void selectRange(int from, int to);
    // Every row, in list order (Ctrl+A, and the end of Select).
    void selectAll();
    // Ctrl+Q, "Unselect All", and the start of every reload.
    void clearSelection();

Q_SIGNALS:
    void aboutToReload();
    void reloaded();
    // Many rows changed their mark at once.
    void selectionReset();
    void rowSelectionChanged(int row);

private:
    struct Row {
        QString empNo;
        QString email;
        QString name;
    };
    class Reload;

    void prepareStatement();
    void open(const QStringList& statement);
    void readRows();
    void abandonLoad();
    void checkRestrictionBuilt() const;

    data::Connection& m_connection;
    Operator& m_operator;
    data::Query m_query;
    Login m_login;
    bool m_pdfPayslipField = false;
    ProgressMessage* m_progress = nullptr;
    int m_progressCount = 0;
    QString m_tablePassword;
    QString m_cQueryStr;
    bool m_restrictionBuilt = false; // m_cQueryStr holds this login's restriction
    QString m_orderField;
    QStringList m_statement;

    bool m_open = false;
    std::vector<Row> m_rows;
    int m_current = -1;
    mutable QHash<QString, int> m_firstRowOf; // built on the first look-up after a load
    std::vector<Bookmark> m_selection;
    std::vector<bool> m_isSelected;
};

} // namespace quorvel::dispatch
