#pragma once

#include <QString>

namespace quorvel {

// Whether an employee's payslip password is their identity-card number (NEW_IC), the password "Reset
// password to NRIC" gives. Such a password comes from a small space that anyone who knows the card's
// format can try in full (see bench_PasswordGuessing): worth telling the office, never a reason to refuse.
class IdentityCardPassword {
public:
    // True when the password is the card number, also when typed without its dashes or blanks or in other
    // letter case ("800101-10-1234", "800101101234"): those are as easy to guess. False when either is
    // empty.
    static bool matches(const QString& password, const QString& identityCard);
};

} // namespace quorvel
