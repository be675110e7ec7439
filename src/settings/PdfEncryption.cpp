/*
 * Maps each PdfEncryption value to its stored text and back. parse compares against the texts that
 * of produces, so the two spellings cannot drift apart, and choices builds its error hint from
 * those same texts.
 */
#include "settings/PdfEncryption.h"

namespace quorvel::settings {

QString PdfEncryptionText::of(PdfEncryption encryption)
{
    return encryption == PdfEncryption::Aes256 ? QStringLiteral("AES256") : QStringLiteral("AES128");
}

std::optional<PdfEncryption> PdfEncryptionText::parse(const QString& text)
{
    // Case is ignored but spaces are not, so " AES256" matches nothing; callers trim first.
    for (PdfEncryption encryption : {PdfEncryption::Aes128, PdfEncryption::Aes256})
        if (text.compare(of(encryption), Qt::CaseInsensitive) == 0)
            return encryption;
    return std::nullopt;
}

QString PdfEncryptionText::choices()
{
    return of(PdfEncryption::Aes128) + QStringLiteral(" or ") + of(PdfEncryption::Aes256);
}

} // namespace quorvel::settings
