#pragma once

#include <QString>

namespace quorvel::settings {

// The constant whose characters' decimal codes form the scrambling key ("Qv#7" gives "811183555").
// Files written with one constant can only be read with the same one.
inline const QString kDefaultScrambleConstant = QStringLiteral("Qv#7");

// Scrambles or unscrambles the stored mail password; a trailing "$" marks scrambled text.
// Scrambling turns each character into the upper-case hex code of (character XOR key digit), at least
// two digits, and appends "$". Unscrambling reads the text before the "$" as hex pairs (an odd last
// digit is ignored) and XORs each with the key digit. The key position starts afresh on every call.
// This hides the password from a casual look at the file; it is not encryption.
//
// Limits kept as they are, because stored files depend on them: a pair that is not hexadecimal reads as
// 0, so such text unscrambles to the key digit itself; characters above U+00FF scramble to more than two
// digits and do not come back; a plain password ending in "$" is taken for a scrambled one. The settings
// store therefore goes through scramblePassword and unscramblePassword below instead.
// Raises QuorvelError when the constant is empty.
QString ToggleScramble(const QString& text, const QString& constant = kDefaultScrambleConstant);

// The stored password goes through the three functions below, which never guess the direction from the
// text: a typed password may itself end in "$" or look like a scrambled one ("41$").

// True when the stored text is what scrambling writes: pairs of hexadecimal digits followed by "$".
bool isScrambledPassword(const QString& stored);

// Raises QuorvelError naming the first character the settings file cannot keep (above U+00FF: it would
// scramble to more than two digits and never come back), without showing the password itself.
void checkStorablePassword(const QString& plain);

// What is written for a typed password: always its scrambled form, so that any typed text reads back as
// typed. An empty password gives an empty text. Raises QuorvelError as checkStorablePassword does.
QString scramblePassword(const QString& plain, const QString& constant = kDefaultScrambleConstant);

// The password a stored text holds: a scrambled one unscrambled, any other text (a password written into
// the file by hand) as it stands.
QString unscramblePassword(const QString& stored, const QString& constant = kDefaultScrambleConstant);

} // namespace quorvel::settings
