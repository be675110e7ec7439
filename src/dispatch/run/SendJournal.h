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

    // The entries in the order they were written; nothing (no table yet) for a company that never sent.
    QList<SendJournalEntry> entries(const Filter& filter = {}) const;

    // The employees who have an accepted message of this kind for the period and cycle.
    QSet<QString> acceptedEmployees(const QString& period, const QString& cycle,
                                    SendJournalEntry::Kind kind) const;

    // "The send journal (table QUORVEL_JOURNAL) cannot be created in <where>: <why>. Nothing was sent."
    static QString cannotCreateText(const QString& where, const QString& why);

private:
    bool exists() const;

    data::Connection& m_company;
    bool m_ready = false;
};

} // namespace quorvel::dispatch
