#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// Commits the send marks of a run in groups instead of one transaction each: a commit (the database's
// journal and its sync to disk) costs far more than the mark it carries.
//
// The first mark of a group opens a transaction on the run's connection; each mark (with its journal
// entry) goes in under a savepoint of its own, so a mark that fails takes nothing else with it. The group
// is committed once it is `window` old, checked at each mark and while the run waits (waitLeft says how
// long it may), and whenever the run is about to stop for the operator or ends. A process killed meanwhile
// loses the marks of the open group only, never a part of a mark and its entry; since a mark is written only
// once the relay has accepted its message, it never holds a mark for a message that was not accepted.
class MarkGroup {
public:
    explicit MarkGroup(data::Connection& company, std::chrono::milliseconds window = kWindow);
    // Commits what is still open; a commit that fails here is lost (the run's own error is reported).
    ~MarkGroup();
    MarkGroup(const MarkGroup&) = delete;
    MarkGroup& operator=(const MarkGroup&) = delete;

    // How long a group may stay open: the most a killed process can lose, less the time of the commit.
    static constexpr std::chrono::milliseconds kWindow{50};

    // Runs write (the mark and its entry) in the open group, opening one when there is none; both or
    // neither stay when write throws, which it then rethrows.
    void add(const std::function<void()>& write);
    // Commits the open group once it is due; throws the database's error when the commit fails.
    void commitIfDue();
    // Commits the open group now, if there is one.
    void commit();
    // How long until the open group is due; a long time when there is none.
    std::chrono::milliseconds waitLeft() const;
    bool isOpen() const { return m_open; }
    int pending() const { return m_pending; }

private:
    data::Connection& m_company;
    std::chrono::milliseconds m_window;
    QElapsedTimer m_age;
    bool m_open = false;
    int m_pending = 0;
};

} // namespace quorvel::dispatch
