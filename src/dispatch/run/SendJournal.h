#pragma once

#include "dispatch/run/SendJournalEntry.h"

#include <QList>
#include <QSet>
#include <QString>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The send journal: an append-only record of every message a dispatch run handed off, kept in the
// company's own database (table QUORVEL_JOURNAL, this system's own, created on first use) beside the
// payroll tables. Unlike the send marks, which every run resets, it is never wiped: it is what says,
// after a crash or a stopped run, who has been sent what.
class SendJournal {
public:
    static constexpr const char* tableName = "QUORVEL_JOURNAL";

    // What a reader asks for; an empty field does not narrow.
    struct Filter {
        QString period;
        QString cycle;
        QString employee;
    };

    explicit SendJournal(data::Connection& company);

    // Creates the table (and its index) when it is not there yet. Throws QuorvelError naming the
    // database and the engine's reason when it cannot, e.g. for a read-only database; a run calls this
    // before it changes anything, so that it never sends what it could not record.
    void prepare();

    // Adds one entry. Runs in the caller's transaction when there is one: an accepted message's entry is
    // written together with its send mark.
    void append(const SendJournalEntry& entry);

    // Turns the entry of the same run, kind, period, cycle and employee that is still in doubt into this
    // one (the relay's answer); appends it when there is none.
    void settle(const SendJournalEntry& entry);

    // Removes the entry of this run and employee that is still in doubt: the run took its message back
    // before any of its content went, so there is nothing to be in doubt about.
    void withdraw(const SendJournalEntry& entry);

    // The entries still in doubt, in the order written: in doubt, and no accepted message of the same
    // kind, period and cycle for the employee written after them.
    QList<SendJournalEntry> inDoubt(const Filter& filter = {}) const;
    // The same of entries already read (in the order written), for a caller that shows them as well.
    static QList<SendJournalEntry> stillInDoubt(const QList<SendJournalEntry>& entries);

    // The employees with an entry of this kind for the period and cycle still in doubt, in the order
    // written; those also accepted since are not among them.
    QStringList inDoubtEmployees(const QString& period, const QString& cycle,
                                 SendJournalEntry::Kind kind) const;

    // The entries in the order they were written; nothing (no table yet) for a company that never sent.
    QList<SendJournalEntry> entries(const Filter& filter = {}) const;

    // The employees who have an accepted message of this kind for the period and cycle.
    QSet<QString> acceptedEmployees(const QString& period, const QString& cycle,
                                    SendJournalEntry::Kind kind) const;

    // "The send journal (table QUORVEL_JOURNAL) cannot be created in <where>: <why>. Nothing was sent."
    static QString cannotCreateText(const QString& where, const QString& why);

private:
    bool exists() const;
    // The condition that finds the entry of `entry`'s run, kind, period, cycle and employee still in
    // doubt; values receives its parameters.
    QString inDoubtRowCondition(const SendJournalEntry& entry, QList<QVariant>& values) const;

    data::Connection& m_company;
    bool m_ready = false;
};

} // namespace quorvel::dispatch
