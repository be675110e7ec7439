/*
 * Builds and drives the Change Password dialog over the dispatch session's employee table. The
 * grid's model reads the table, and typed passwords go to a PendingPasswordEdit. That edit is
 * written when the cursor leaves the row, and before Select, Reset or close. Reset runs
 * PasswordReset through PaintedPasswordReset over the ticked employees. QuorvelError failures are
 * shown to the operator by report() or by the try blocks around each action. runChangePassword
 * wraps the dialog in an EmployeeListScope so that the table's order and filter are restored
 * afterwards.
 */
#include "passwords/ui/TForm2.h"

#include "app/StartupSettings.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "data/DisplayUpdates.h"
#include "dispatch/session/DispatchSession.h"
#include "passwords/PasswordReport.h"
#include "passwords/PasswordReset.h"
#include "passwords/ui/EmployeeListScope.h"
#include "passwords/ui/EmployeePasswordModel.h"
#include "passwords/ui/PaintedPasswordReset.h"
#include "passwords/ui/TFormPasswordPreview.h"
#include "widgets/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel::passwords::ui {

namespace {

constexpr auto allQuery = "ALL";

// Unticking one reset box leaves the other alone; ticking it unticks the other, so that a reset never
// has to choose between the identity card and a generated password.
void makeExclusive(QCheckBox* one, QCheckBox* other)
{
    // Only ticking clears the other box. Connecting in both directions makes the pair exclusive,
    // and the other box as context ends the connection when that box goes.
    QObject::connect(one, &QCheckBox::toggled, other, [other](bool ticked) {
        if (ticked)
            other->setChecked(false);
    });
}

// Passwords are shown whole: the column grows to the widest one shown, since a password of wide
// characters is wider than the field's width counted in average characters.
void fitPasswordColumn(QTableView* grid)
{
    const int column = EmployeePasswordModel::PasswordColumn;
    // Public as the item view's measure; the table view only narrows its access.
    const int textWidth = static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column);
    // The column only widens: the width set from the field's character count stays as the minimum.
    grid->setColumnWidth(column, std::max(grid->columnWidth(column), textWidth));
}

} // namespace

TForm2::TForm2(dispatch::DispatchSession& session, Operator& op, QWidget* parent)
    : QDialog(parent), m_session(session), m_operator(op),
      m_employees(session.connection(), session.startupSettings().tablePassword), m_pending(m_employees)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Change Password"));
    // CustomizeWindowHint drops the default title-bar buttons, so only those listed here appear.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_reportViewer = [this](const PasswordReportContent& content) {
        TFormPasswordPreview preview(content, m_session.companyCode(), this);
        preview.exec();
    };

    buildControls();
    setFixedSize(clientWidth, clientHeight);
    // Centred on the screen the dialog opens on; with no screen, it keeps its default place.
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());

    fillQueryChooser();
    refresh();
}

TForm2::~TForm2() = default;

void TForm2::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_model = new EmployeePasswordModel(this);
    // Every edit of a password cell goes through passwordTyped, so refused text never reaches the
    // grid.
    m_model->setPasswordTyped(
        [this](const QString& empNo, const QString& password) { return passwordTyped(empNo, password); });
    wwDBGrid1 = new QTableView(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->setFixedHeight(gridHeight);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing the current password cell, which is the only editable column.
    wwDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() + 4);
    QFont titleFont = wwDBGrid1->horizontalHeader()->font();
    titleFont.setBold(true);
    wwDBGrid1->horizontalHeader()->setFont(titleFont);
    const int charWidth = wwDBGrid1->fontMetrics().averageCharWidth();
    // Each width is the field's characters times the average character width, plus 8 pixels:
    // EMP_NAME's 40 characters at 6 pixels give 248.
    for (int column = 0; column < EmployeePasswordModel::ColumnCount; ++column)
        wwDBGrid1->setColumnWidth(column, EmployeePasswordModel::widthOf(column) * charWidth + 8);
    // The name takes what the other columns leave of the view, so that the password column, last in the
    // row, is never pushed out of sight.
    wwDBGrid1->horizontalHeader()->setSectionResizeMode(EmployeePasswordModel::EmpNameColumn,
                                                        QHeaderView::Stretch);
    // Leaving a row is what writes its pending password.
    connect(wwDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm2::currentRowChanged);
    layout->addWidget(wwDBGrid1);

    auto* queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(8, 0, 8, 0);
    auto* queryLabel = new QLabel(QStringLiteral("Query"), this);
    queryLabel->setObjectName(QStringLiteral("Label1"));
    wwDBLookupCombo1 = new QComboBox(this);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setMinimumWidth(120);
    // Each query shows with its description: the box grows to the longest rather than cutting it.
    wwDBLookupCombo1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only on the user's choice, not on the index changes made in code.
    connect(wwDBLookupCombo1, &QComboBox::activated, this, &TForm2::queryChosen);
    Button1 = new QPushButton(QStringLiteral("&Select"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    queryRow->addWidget(queryLabel);
    queryRow->addWidget(wwDBLookupCombo1);
    queryRow->addWidget(Button1);
    queryRow->addStretch(1);
    layout->addLayout(queryRow);

    auto* resetRow = new QHBoxLayout;
    resetRow->setContentsMargins(8, 0, 8, 0);
    auto* boxes = new QVBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Reset password to NRIC"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Reset password to system generate password"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("Insert password to ePayslip Message 1"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    makeExclusive(CheckBox1, CheckBox2);
    makeExclusive(CheckBox2, CheckBox1);
    boxes->addWidget(CheckBox1);
    boxes->addWidget(CheckBox2);
    boxes->addWidget(CheckBox3);
    Button2 = new QPushButton(QStringLiteral("Reset"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    resetRow->addLayout(boxes);
    resetRow->addWidget(Button2, 0, Qt::AlignVCenter);
    resetRow->addStretch(1);
    layout->addLayout(resetRow);
    layout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    // Beside the buttons, in two lines at most: the dialog's height is fixed and the grid takes the rest.
    m_identityCardNote = new QLabel(this);
    m_identityCardNote->setObjectName(QStringLiteral("identityCardNote"));
    m_identityCardNote->setWordWrap(true);
    m_identityCardNote->setToolTip(
        QStringLiteral("A password that is the employee's identity-card number keeps a payslip from a casual "
                       "reader, not from someone who sets out to guess it: every number of the card's format "
                       "can be tried in hours or days. The README gives the figures."));
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TForm2::updateIdentityCardNote);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TForm2::updateIdentityCardNote);
    bottom->addWidget(m_identityCardNote, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Report"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    BitBtn2 = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);
}

void TForm2::fillQueryChooser()
{
    // Blocks the box's signals while it is emptied and refilled, so the index changes this causes
    // reach no handler.
    const QSignalBlocker blocker(wwDBLookupCombo1);
    wwDBLookupCombo1->clear();
    report([this] {
        for (const dispatch::PresetQueryChoice& choice : m_session.queryChoices())
            wwDBLookupCombo1->addItem(choice.label(), choice.code);
        // The dialog always starts on "ALL", and so does what "&Select" and "Report" use.
        if (wwDBLookupCombo1->findData(QString(QLatin1String(allQuery))) >= 0)
            m_session.chooseQuery(QLatin1String(allQuery));
        else
            m_session.seekAllQuery();
        // findData gives -1 when the chosen query is not among the items, which leaves the box
        // with no current item.
        wwDBLookupCombo1->setCurrentIndex(wwDBLookupCombo1->findData(m_session.chosenQuery()));
    });
}

void TForm2::queryChosen(int index)
{
    if (index < 0)
        return;
    // Only the session's query changes here; the grid shows that query's rows after "&Select".
    report([this, index] { m_session.chooseQuery(wwDBLookupCombo1->itemData(index).toString()); });
}

void TForm2::refresh()
{
    report([this] { m_model->reload(m_session.employees()); });
    // Runs even when the reload failed, over whatever rows the model then holds.
    fitPasswordColumn(wwDBGrid1);
}

void TForm2::Button1Click()
{
    // A pending password that cannot be written stops the action, so the typed text is not lost
    // behind a reload.
    if (!postPendingEdit())
        return;
    try {
        // A clause that cannot be built stops here; a statement the database refuses has already been
        // shown with its text, and the empty list that follows is still shown and ticked below.
        m_session.Select();
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
        return;
    }
    // Reopening the list empties the dispatch window's selection; the dialog ticks its own rows only,
    // so nothing is queued for mailing behind the operator's back.
    m_session.recipients().clearSelection();
    // Cleared before the reload and then every listed row is ticked, so the new list starts wholly
    // ticked.
    m_model->clearSelection();
    refresh();
    m_model->selectAll();
}

void TForm2::Button2Click()
{
    // Written first, because a pending edit posted after the reset would overwrite the password
    // the reset just set.
    if (!postPendingEdit())
        return;
    const ResetChoice choice{CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
    {
        // Display updates are off only for this block, so refresh below reads the table with them
        // back on.
        const data::DisplayUpdatesSuspended suspended(m_session.employees().displayUpdates());
        try {
            PasswordReset reset(m_employees, m_operator);
            PaintedPasswordReset painted(*this, reset);
            painted.reset(m_model->selection(), choice);
            // Reached only when the reset returns, so after a failure the ticks stay for another
            // try.
            m_model->clearSelection();
            if (!painted.cancelledText().isEmpty())
                m_operator.inform(painted.cancelledText());
        } catch (const QuorvelError& e) {
            m_operator.error(e.text());
        }
    }
    refresh();
}

void TForm2::BitBtn1Click()
{
    report([this] {
        PasswordReportContent content;
        {
            // The wait cursor ends with this block, before the preview opens.
            const widgets::WaitCursor wait;
            const PasswordReport passwordReport(m_session.connection(),
                                                m_session.startupSettings().tablePassword,
                                                {m_session.userid(), m_session.period(), m_session.cycle(),
                                                 m_session.queryid(), m_session.isHideWage()});
            content = passwordReport.reppass(m_session.chosenQuery(), m_session.companyName());
        }
        m_reportViewer(content);
    });
}

bool TForm2::passwordTyped(const QString& empNo, const QString& password)
{
    try {
        m_pending.type(empNo, password);
        return true;
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
        // False makes the model keep the cell's previous text.
        return false;
    }
}

bool TForm2::postPendingEdit()
{
    try {
        m_pending.post();
        return true;
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
        return false;
    }
}

void TForm2::currentRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Nothing is written when no edit is pending or when the cursor only moved within the row.
    if (!m_pending.isPending() || current.row() == previous.row())
        return;
    // No current row, or a row of another employee, writes the edit; a row of the same employee
    // keeps it pending.
    if (!current.isValid() || m_model->empNo(current.row()) != m_pending.employee())
        postPendingEdit();
}

void TForm2::updateIdentityCardNote()
{
    const auto [matching, counted] = m_model->identityCardPasswords();
    // English grouping, such as 12,345, whatever the system locale.
    const QLocale numbers(QLocale::English);
    // Empty when no password matches. The word follows the counting rule, "ticked" when any row is
    // ticked and "listed" otherwise, as in "3 of 10 ticked employee(s)".
    m_identityCardNote->setText(
        matching == 0
            ? QString()
            : QStringLiteral("%1 of %2 %3 employee(s) have their identity-card number as "
                             "password: easy to guess.")
                  .arg(numbers.toString(matching), numbers.toString(counted),
                       m_model->selection().isEmpty() ? QStringLiteral("listed") : QStringLiteral("ticked")));
}

void TForm2::report(const std::function<void()>& command)
{
    // Only QuorvelError is caught; any other exception leaves the handler.
    try {
        command();
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
}

void runChangePassword(QWidget* parent, dispatch::DispatchSession& session, Operator& op)
{
    try {
        // Made before the dialog and destroyed after it, so the name order and filter last for the
        // dialog's whole life.
        const EmployeeListScope scope(session);
        TForm2 dialog(session, op, parent);
        dialog.exec();
        // An edit still pending at close is written here, before the scope restores the table;
        // postPendingEdit shows its own error.
        dialog.postPendingEdit();
    } catch (const QuorvelError& e) {
        // QuorvelError raised while setting up the scope or the dialog, or while the dialog runs,
        // ends here.
        op.error(e.text());
    }
}

} // namespace quorvel::passwords::ui
