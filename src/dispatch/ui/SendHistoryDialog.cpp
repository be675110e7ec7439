/*
 * Shows the company's send journal in a read-only table, narrowed by three text filters. Show, or
 * Enter in any filter, runs refresh, which reads the journal again through SendHistory, refills
 * every row and sizes the columns. Each cell carries its row's Message-ID. The selection uses it
 * to enable "Show sent copy", which hands it to the viewer set with setSentCopyViewer. The
 * constructor refreshes once, so the dialog opens already listing the period it was given.
 */
#include "dispatch/ui/SendHistoryDialog.h"

#include "dispatch/run/SendHistory.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorvel::dispatch::ui {

namespace {

// Every cell of a row stores that row's Message-ID under this role, so whichever selected cell
// comes first yields it.
constexpr int kMessageIdRole = Qt::UserRole + 1;

} // namespace

SendHistoryDialog::SendHistoryDialog(data::Connection& company, const QString& period, QWidget* parent)
    : QDialog(parent), m_company(company)
{
    setObjectName(QStringLiteral("SendHistoryDialog"));
    setWindowTitle(QStringLiteral("Send History"));
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Period:"), this));
    m_period = new QLineEdit(period, this);
    m_period->setPlaceholderText(QStringLiteral("YYYYMM, empty: all"));
    // Six characters fit the year-and-month form the placeholder names.
    m_period->setMaxLength(6);
    filters->addWidget(m_period);
    filters->addWidget(new QLabel(QStringLiteral("Cycle:"), this));
    m_cycle = new QLineEdit(this);
    m_cycle->setObjectName(QStringLiteral("cycleFilter"));
    m_cycle->setPlaceholderText(QStringLiteral("empty: all"));
    m_cycle->setMaxLength(10);
    filters->addWidget(m_cycle);
    filters->addWidget(new QLabel(QStringLiteral("Employee:"), this));
    m_employee = new QLineEdit(this);
    m_employee->setPlaceholderText(QStringLiteral("part of the number or name; empty: all"));
    // Wide enough for the whole placeholder plus 16 pixels, so the hint is never cut.
    m_employee->setMinimumWidth(m_employee->fontMetrics().horizontalAdvance(m_employee->placeholderText()) +
                                16);
    filters->addWidget(m_employee);
    auto* show = new QPushButton(QStringLiteral("Show"), this);
    show->setDefault(true);
    filters->addWidget(show);
    filters->addStretch();
    layout->addLayout(filters);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("history"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Rows as high as those of the recipient list and the other grids: one line of text and a little air.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->setWordWrap(false);
    // ColumnCount closes the Column enum, so the count follows the enum; the labels below and the
    // cells in refresh are in that same order.
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Employee"), QStringLiteral("Name"), QStringLiteral("Kind"),
         QStringLiteral("Outcome"), QStringLiteral("Address"), QStringLiteral("Period"),
         QStringLiteral("Cycle"), QStringLiteral("User"), QStringLiteral("Mail server's answer")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    m_count = new QLabel(this);
    layout->addWidget(m_count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_showCopy = buttons->addButton(QStringLiteral("Show sent copy"), QDialogButtonBox::ActionRole);
    m_showCopy->setObjectName(QStringLiteral("showSentCopy"));
    m_showCopy->setToolTip(QStringLiteral("Opens the copy of the selected message in the mail store "
                                          "(messages sent through the mail profile)"));
    // Off until a row with a Message-ID is selected; selectionChanged keeps it in step.
    m_showCopy->setEnabled(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(show, &QPushButton::clicked, this, &SendHistoryDialog::refresh);
    for (QLineEdit* filter : {m_period, m_cycle, m_employee})
        connect(filter, &QLineEdit::returnPressed, this, &SendHistoryDialog::refresh);
    connect(m_showCopy, &QPushButton::clicked, this, &SendHistoryDialog::showSentCopy);
    // Each selection change, the clearing in refresh included, checks the button again.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &SendHistoryDialog::selectionChanged);
    resize(1000, 420);
    refresh();
}

void SendHistoryDialog::refresh()
{
    SendHistory::Filter filter;
    // Trimmed, so a filter of only spaces counts as empty, which the placeholders call all.
    filter.period = m_period->text().trimmed();
    filter.cycle = m_cycle->text().trimmed();
    filter.employee = m_employee->text().trimmed();
    const QList<SendHistory::Row> rows = SendHistory(m_company).rows(filter);
    // Cleared before the row count changes, so no old selection points into the rows being
    // replaced.
    m_table->clearSelection();
    m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const SendJournalEntry& e = rows.at(row).entry;
        // Built in Column order; the stored time is shown in local time, to the second.
        const QStringList cells{e.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                e.employee,
                                rows.at(row).name,
                                SendJournalEntry::kindName(e.kind),
                                rows.at(row).outcome,
                                e.address,
                                e.period,
                                e.cycle,
                                e.userId,
                                e.reply};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setData(kMessageIdRole, e.messageId);
            // Only the answer column gets a tooltip, because it alone is cut down to the width
            // left over.
            if (column == Answer)
                item->setToolTip(cells.at(column));
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The last column fills what is left of the view, its long answers cut (the whole answer is the
    // cell's hint); it is never narrower than its title, which so stays in view whole.
    QHeaderView* header = m_table->horizontalHeader();
    int others = 0;
    for (int column = 0; column < Answer; ++column)
        others += header->sectionSize(column);
    // For example, a viewport of 1000 pixels with 780 taken by the other columns gives the answer
    // 220, unless its title needs more.
    header->resizeSection(Answer,
                          std::max(header->sectionSizeHint(Answer), m_table->viewport()->width() - others));
    m_count->setText(rows.isEmpty() ? QStringLiteral("Nothing has been sent that matches.")
                                    : QStringLiteral("%1 message(s)").arg(rows.size()));
    // Called directly as well, because a refresh with no selection to clear emits no selection
    // change.
    selectionChanged();
}

QString SendHistoryDialog::selectedMessageId() const
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // The first selected cell; every cell of the row carries the same ID, and an empty result
    // disables the button.
    return selected.isEmpty() ? QString() : selected.first()->data(kMessageIdRole).toString();
}

void SendHistoryDialog::selectionChanged()
{
    m_showCopy->setEnabled(!selectedMessageId().isEmpty());
}

void SendHistoryDialog::showSentCopy()
{
    const QString messageId = selectedMessageId();
    // Does nothing without a selected Message-ID or without a viewer set.
    if (messageId.isEmpty() || !m_viewer)
        return;
    m_viewer(messageId);
}

} // namespace quorvel::dispatch::ui
