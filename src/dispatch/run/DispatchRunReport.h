#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// What one dispatch run did, counted as it happened: the summary an operator is shown at the end of a
// run, also when the run stopped early. It counts this run's messages only, never the send marks that
// earlier runs left in the database.
struct DispatchRunReport {
    // An employee whose message did not go out, and why in the operator's words.
    struct NotSent {
        QString employee;
        QString reason;
    };

    int selected = 0;          // distinct employees in the selection
    int accepted = 0;          // messages the relay accepted (or, in a dry run, the files written)
    QList<NotSent> refused;    // messages the relay or the message builder refused
    QList<NotSent> inDoubt;    // messages the relay took whole without an answer: they may have gone
    QList<NotSent> duplicates; // employees left out because the payslip table holds several rows for them
    int blankSkipped = 0;      // employees skipped for a blank password
    QString stoppedAt;         // the blank-password question answered with "stop"; empty otherwise
    // Why the run ended before the end of the selection (an error); empty when it ran to the end.
    QString stoppedBecause;
    // Employees whose message was accepted but whose send mark could not be written.
    QStringList deliveredNotRecorded;
    bool dryRun = false;
    bool cancelledAtCheck = false; // the operator cancelled after the check before the run
    bool terminated = false;       // the operator ended the run early ("Terminate processing ?")
    QString interruptedBy;         // what ended the run without asking (a signal, the window closing)
    bool test = false;             // a test send: nothing counts as the employees' messages

    int notSent() const { return selected - accepted; }
    // "3 sent, 2 not sent (1 refused: ...; 1 skipped for a blank password)".
    QString summaryLine(const QString& dryRunFolder = {}) const;
};

} // namespace quorvel::dispatch
