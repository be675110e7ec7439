#include "common/IdentityCardPassword.h"

namespace quorvel {

namespace {

// Without the card's separators (dashes, blanks), in one case: what someone guessing from the card's
// number would try. Any other character added to the number makes a password of its own.
QString withoutSeparators(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c != u'-' && !c.isSpace())
            kept += c.toUpper();
    return kept;
}

} // namespace

bool IdentityCardPassword::matches(const QString& password, const QString& identityCard)
{
    const QString card = withoutSeparators(identityCard);
    return !card.isEmpty() && withoutSeparators(password) == card;
}

} // namespace quorvel
