#include "dispatch/ui/SendHistoryDialog.h"

#include "dispatch/run/SendJournal.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorvel::dispatch::ui {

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
    m_period->setMaxLength(6);
    filters->addWidget(m_period);
    filters->addWidget(new QLabel(QStringLiteral("Employee:"), this));
    m_employee = new QLineEdit(this);
    m_employee->setPlaceholderText(QStringLiteral("empty: all"));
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
    m_table->verticalHeader()->hide();
    m_table->setColumnCount(9);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Employee"), QStringLiteral("Kind"),
         QStringLiteral("Outcome"), QStringLiteral("Address"), QStringLiteral("Period"),
         QStringLiteral("Cycle"), QStringLiteral("User"), QStringLiteral("Mail server's answer")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    m_count = new QLabel(this);
    layout->addWidget(m_count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(show, &QPushButton::clicked, this, &SendHistoryDialog::refresh);
    connect(m_period, &QLineEdit::returnPressed, this, &SendHistoryDialog::refresh);
    connect(m_employee, &QLineEdit::returnPressed, this, &SendHistoryDialog::refresh);
    resize(900, 420);
    refresh();
}

void SendHistoryDialog::refresh()
{
    SendJournal::Filter filter;
    filter.period = m_period->text().trimmed();
    filter.employee = m_employee->text().trimmed().toUpper();
    const SendJournal journal(m_company);
    QList<SendJournalEntry> entries = journal.entries(filter);
    const QList<SendJournalEntry> doubts = SendJournal::stillInDoubt(entries);
    std::reverse(entries.begin(), entries.end()); // the latest first: what the office asks about
    // An entry in doubt that a later accepted message settled says so; one still in doubt is what the
    // office has to look into.
    QSet<QString> stillInDoubt;
    const auto doubtKey = [](const SendJournalEntry& e) {
        return e.runId + QLatin1Char('|') + e.employee + QLatin1Char('|') +
               SendJournalEntry::kindName(e.kind);
    };
    for (const SendJournalEntry& e : doubts)
        stillInDoubt.insert(doubtKey(e));
    const auto outcomeText = [&](const SendJournalEntry& e) {
        if (e.outcome != SendJournalEntry::Outcome::InDoubt)
            return SendJournalEntry::outcomeName(e.outcome);
        return stillInDoubt.contains(doubtKey(e)) ? QStringLiteral("in doubt")
                                                  : QStringLiteral("in doubt, sent again since");
    };
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const SendJournalEntry& e = entries.at(row);
        const QStringList cells{e.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                e.employee,
                                SendJournalEntry::kindName(e.kind),
                                outcomeText(e),
                                e.address,
                                e.period,
                                e.cycle,
                                e.userId,
                                e.reply};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_table->resizeColumnsToContents();
    m_count->setText(entries.isEmpty() ? QStringLiteral("Nothing has been sent that matches.")
                                       : QStringLiteral("%1 message(s)").arg(entries.size()));
}

} // namespace quorvel::dispatch::ui
