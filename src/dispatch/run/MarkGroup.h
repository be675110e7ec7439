#pragma once

#include "common/QuorvelError.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// Writes a run's records (send marks, journal entries) in groups, one transaction each: a commit (the
// database's journal and its syncs to disk) costs far more than the rows it carries.
//
// The writes are held in memory until the group is committed and only then run, all in one short
// transaction, so the run never holds a write transaction while it waits for the relay or the operator and
// another user's run of the same company gets its turn. A group is committed when the run needs it durable
// (before a message's content may go, see the run), once it is `window` old, and whenever the run is about
// to stop for the operator or ends. A process killed meanwhile loses the writes of the group not yet
// committed, never a part of one.
//
// A commit that fails (the database busy past its time-out, a full disk, the server gone for a moment) is
// tried again, the whole group from the start, for about 15 seconds; then each write is tried once on its
// own, so that one that cannot be written takes no other with it, and commit() throws the database's own
// error naming the writes that failed.
class MarkGroup {
public:
    // What commit throws: the database's error and the labels of the writes that could not be written.
    class CommitFailed : public QuorvelError {
    public:
        CommitFailed(const QString& text, QStringList labels)
            : QuorvelError(text), m_labels(std::move(labels))
        {
        }
        const QStringList& labels() const { return m_labels; }

    private:
        QStringList m_labels;
    };

    explicit MarkGroup(data::Connection& company, std::chrono::milliseconds window = kWindow);
    // Commits what is still held; a commit that fails here is lost (the run's own error is reported).
    ~MarkGroup();
    MarkGroup(const MarkGroup&) = delete;
    MarkGroup& operator=(const MarkGroup&) = delete;

    // How long a group may stay open: the most a killed process can lose of what needs no commit before
    // the next message (marks and answers of messages whose entries are durable already).
    static constexpr std::chrono::milliseconds kWindow{50};

    // Holds write for the next commit; it runs then, inside the group's transaction, and again on each
    // try. It must write the same rows each time it runs. label names it when it cannot be written (the
    // run: the employee whose delivered message it records).
    void add(std::function<void()> write, QString label = {});
    // Commits the group once it is due; throws QuorvelError with the database's error when every try failed.
    void commitIfDue();
    // Commits the group now, if anything is held.
    void commit();
    // How long until the group is due; a long time when nothing is held.
    std::chrono::milliseconds waitLeft() const;
    bool isOpen() const { return !m_writes.empty(); }
    int pending() const { return int(m_writes.size()); }

    // How often commit tries and how far apart; the first pause doubles up to the last try. The pause
    // itself can be replaced (tests change the database between tries).
    using Pause = std::function<void(std::chrono::milliseconds)>;
    void setRetry(int attempts, std::chrono::milliseconds firstPause, Pause pause = {});

private:
    struct Write {
        std::function<void()> write;
        QString label;
    };

    // One try: the writes in one transaction, committed. Throws the database's error.
    void writeAndCommit(const std::vector<Write>& writes);
    void rollbackWhatIsLeft();

    data::Connection& m_company;
    std::chrono::milliseconds m_window;
    QElapsedTimer m_age;
    std::vector<Write> m_writes;
    int m_attempts = 6;
    std::chrono::milliseconds m_firstPause{500};
    Pause m_pause;
    bool m_insideCallersTransaction = false;
};

} // namespace quorvel::dispatch
