#pragma once

namespace quorvel::dispatch {
class DispatchSession;
}

namespace quorvel::passwords::ui {

// The employee table as the Change Password dialog shows it: ordered by name and narrowed by the
// dispatch window's employee filter for as long as the scope lives. Leaving the scope, by any path,
// puts the table back in employee-number order and switches the filter off, because the dispatch run
// walks the table afterwards and must see every employee in that order.
class EmployeeListScope {
public:
    explicit EmployeeListScope(dispatch::DispatchSession& session);
    ~EmployeeListScope();
    EmployeeListScope(const EmployeeListScope&) = delete;
    EmployeeListScope& operator=(const EmployeeListScope&) = delete;

private:
    dispatch::DispatchSession& m_session;
};

} // namespace quorvel::passwords::ui
