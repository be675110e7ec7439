#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace quorvel::passwords {

// Employees' payslip passwords.
//
// Every draw is taken straight from the operating system's cryptographic random source and mapped onto
// its range without bias. There is no generator object, no seed and no state shared between calls: two
// calls never depend on each other or on the clock, and a caller that makes many draws in a row (such as
// the bulk command) needs no seeding step before the first one.

// The characters a generated password is drawn from: digits without "0", upper-case letters without "I"
// and "O", 22 special characters, and all lower-case letters (81 in all).
inline constexpr QLatin1StringView PasswordAlphabet{
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZ!@#$%^&*()_-+=~`,./<>?abcdefghijklmnopqrstuvwxyz"};

// The special characters of the alphabet followed by nine that the generator never produces but that
// still count as special when a text is tested.
inline constexpr QLatin1StringView SpecialCharacters{"!@#$%^&*()_-+=~`,./<>?;:\"{[}]|\\"};

// 8 characters drawn independently and uniformly from PasswordAlphabet, with no rule per position.
QString RandomPassword();

// Only the ASCII ranges count: accented letters and digits of other scripts belong to no class.
bool HasDigit(QStringView text);
bool HasUpperCase(QStringView text);
bool HasLowerCase(QStringView text);
bool HasSpecialCharacter(QStringView text);

// An 8-character password that holds a digit, an upper-case letter, a lower-case letter and a special
// character (about 2.1 candidates from RandomPassword on average).
QString GeneratePassword();

// A whole number drawn uniformly from 0 to 99,999,999; stored by the caller as its decimal text, so small
// draws give passwords of fewer than 8 digits.
quint32 NumericPassword();

} // namespace quorvel::passwords
