/*
 * Main window that lists an installation's companies and opens one of them. Construction builds
 * the controls, then FormCreate opens the catalog and loads its companies, staff total and server
 * label. The catalog's current company and the grid's current row are kept in step both ways:
 * gridRowChanged passes a grid move to the catalog, and followCurrentRow moves the grid to the
 * catalog's row when display updates resume or selectCompany runs. OK connects the session to the
 * current company, creates the message, login and dispatch windows on first use, runs the login,
 * refreshes the user's service rows and runs the dispatch window.
 */
#include "app/ui/TFormCompany.h"

#include "app/ApplicationTitle.h"
#include "app/ui/CompanyListModel.h"
#include "app/ui/TFormLogin.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "dispatch/run/ServiceRowRefresh.h"
#include "dispatch/ui/TForm1.h"
#include "widgets/TFormMsg.h"
#include "widgets/WaitCursor.h"
#include "widgets/WorkProgressDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

namespace quorvel {

// m_session is built from the member m_installation, not from the moved-from parameter. This works
// because m_installation is declared before m_session.
TFormCompany::TFormCompany(Installation installation, Operator& op, QWidget* parent)
    : QMainWindow(parent), m_installation(std::move(installation)), m_operator(op), m_session(m_installation)
{
    setObjectName(QStringLiteral("FormCompany"));
    // Must come before FormCreate, which writes into m_model, Edit1 and Label3.
    buildControls();
    FormCreate();
}

TFormCompany::~TFormCompany() = default;

void TFormCompany::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    m_model = new CompanyListModel(this);
    wwDBGrid1 = new QTableView(central);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setAlternatingRowColors(true);
    wwDBGrid1->verticalHeader()->setVisible(false);
    // Example: with a 7-pixel '0', the name column is 45 * 7 + 12 = 327 pixels wide.
    const int charWidth = wwDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int column = 0; column < CompanyListModel::ColumnCount; ++column)
        wwDBGrid1->setColumnWidth(column, CompanyListModel::widthInCharacters(column) * charWidth + 12);
    // The selection model exists only after setModel, so this connection must follow it.
    connect(wwDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridRowChanged(current); });
    connect(wwDBGrid1, &QTableView::doubleClicked, this, [this] { BitBtn1Click(); });
    layout->addWidget(wwDBGrid1, 1);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search Company"), central));
    wwIncrementalSearch1 = new QLineEdit(central);
    wwIncrementalSearch1->setObjectName(QStringLiteral("wwIncrementalSearch1"));
    // textEdited fires only on typing, so text set by code starts no search.
    connect(wwIncrementalSearch1, &QLineEdit::textEdited, this, &TFormCompany::searchTextEdited);
    searchRow->addWidget(wwIncrementalSearch1, 1);
    searchRow->addSpacing(24);
    searchRow->addWidget(new QLabel(QStringLiteral("Total Staff"), central));
    Edit1 = new QLineEdit(central);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignRight);
    searchRow->addWidget(Edit1);
    layout->addLayout(searchRow);

    auto* bottom = new QHBoxLayout;
    Label3 = new QLabel(central);
    Label3->setObjectName(QStringLiteral("Label3"));
    bottom->addWidget(Label3, 1);
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), central);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), central);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // A main window has no default button of its own: Return in the list or the search box is the OK
    // that is drawn as the default.
    wwDBGrid1->installEventFilter(this);
    wwIncrementalSearch1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    resize(760, 460);
}

bool TFormCompany::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == wwDBGrid1 || watched == wwIncrementalSearch1) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            BitBtn1->click();
            // The key is consumed so the grid or the search box does not handle it as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormCompany::FormCreate()
{
    setWindowTitle(applicationTitle());
    // The grid follows the master table only when the table's display updates are on.
    m_catalog.table().displayUpdates().setResumeHandler([this] { followCurrentRow(); });
    // If open throws, the later steps are skipped: the grid stays empty, the staff total and the
    // server label stay blank, the error is reported and construction still completes.
    try {
        m_catalog.open(m_installation.basePath());
        m_model->setCompanies(m_catalog.companies());
        Edit1->setText(QString::number(m_catalog.addUpStaff()));
        Label3->setText(m_catalog.serverLabel());
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
}

void TFormCompany::followCurrentRow()
{
    const auto current = m_catalog.current();
    const int row = current ? m_model->rowOfCode(current->code) : -1;
    // With no current company, or a code missing from the grid, the grid is left as it is.
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Only a real change of row is set, so currentRowChanged does not fire again for the row
    // already shown; the row is scrolled into view either way.
    if (wwDBGrid1->currentIndex().row() != row)
        wwDBGrid1->setCurrentIndex(index);
    wwDBGrid1->scrollTo(index);
}

void TFormCompany::gridRowChanged(const QModelIndex& current)
{
    // While display updates are suspended, grid moves are not passed to the catalog; the resume
    // handler later brings the grid back to the catalog's row.
    if (!current.isValid() || m_catalog.table().displayUpdates().isSuspended())
        return;
    const QString code = m_model->companies().value(current.row()).code;
    const auto selected = m_catalog.current();
    // Selecting only when the code differs stops the grid-to-catalog-to-grid round trip from
    // calling select again.
    if (!selected || selected->code != code)
        m_catalog.select(code);
}

bool TFormCompany::selectCompany(const QString& code)
{
    const int row = m_model->rowOfCode(code);
    // The code must be in both the grid's list and the catalog. If the catalog refuses it, the
    // result is false and the grid stays where it was.
    if (row < 0 || !m_catalog.select(code))
        return false;
    followCurrentRow();
    return true;
}

void TFormCompany::searchTextEdited(const QString& text)
{
    const int row = m_model->rowStartingWith(text);
    // Typing "a" jumps to the first code starting with A; a prefix that matches nothing leaves the
    // selection where it was.
    if (row >= 0)
        selectCompany(m_model->companies()[row].code);
}

void TFormCompany::createWindows()
{
    const widgets::WaitCursor busy;
    // Each window is created once and reused on later OKs; the login and dispatch windows share
    // m_session and m_operator.
    if (!m_formMsg)
        m_formMsg = new TFormMsg(m_operator, this);
    if (!m_formLogin)
        m_formLogin = new TFormLogin(m_session, m_operator, this);
    if (!m_form1)
        m_form1 = new dispatch::TForm1(m_session, m_operator, m_formMsg, this);
}

void TFormCompany::BitBtn1Click()
{
    try {
        chooseCompany();
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
    }
    // Whether chooseCompany succeeded, returned early or threw, the company window is shown and
    // brought to the front again.
    show();
    raise();
    activateWindow();
}

void TFormCompany::chooseCompany()
{
    const auto company = m_catalog.current();
    if (!company)
        return;
    try {
        m_session.connectCompany(company->code);
    } catch (const QuorvelError& e) {
        m_operator.error(e.text());
        // If connecting fails, the error is reported and no login window is created or shown.
        return;
    }
    createWindows();
    m_session.openPayrollYears();
    // A cancelled or failed login stops here: no service rows are prepared and the dispatch window
    // is not run.
    if (!m_formLogin->GetLogin(company->name, *m_form1))
        return;
    PrepareEmpServ();
    m_form1->setCompanyName(company->name);
    m_form1->exec();
}

void TFormCompany::PrepareEmpServ()
{
    // The service and employee handles are the login's: without the login there is nothing to prepare.
    if (!m_formLogin) {
        m_operator.inform(QStringLiteral("Application Error: Create Form Login"));
        return;
    }
    // Not while a run of the user is in progress on another workstation: it is writing those rows. A
    // company of thousands takes seconds: the wait cursor at once, and a window counting the employees
    // once there is more than one batch to write.
    const widgets::WaitCursor busy;
    std::optional<widgets::WorkProgressDialog> progress;
    // The progress window opens on the first callback where walked < total, so a refresh whose
    // first report is walked == total never shows one. Example: a first report of 1000 of 3000
    // opens it, and later reports advance it. The optional destroys the window when the method
    // returns.
    m_lastPreparation = dispatch::ServiceRowRefresh::unlessRunning(
        m_session, m_form1->userid(), m_form1->period(), [this, &progress](qint64 walked, qint64 total) {
            if (!progress && walked < total)
                progress.emplace(this, QStringLiteral("Login"), QStringLiteral("Preparing service records"),
                                 false);
            if (progress)
                progress->advance(walked, total);
        });
}

} // namespace quorvel
