#include "settings/DispatchSettingKeys.h"

#include "app/QuorvelError.h"
#include "settings/InputBoxRules.h"
#include "settings/PayslipFileType.h"

#include <array>

namespace quorvel::settings {

namespace {

struct KeyField {
    const char* key;
    QString DispatchSettings::*field;
};

// Write order of the settings file.
const std::array<KeyField, 13> kKeyFields{{
    {"SMTP", &DispatchSettings::smtpip},
    {"NAME", &DispatchSettings::username},
    {"PORT", &DispatchSettings::MAIL_port},
    {"SSLMODE", &DispatchSettings::SSLMODE},
    {"LOGINREQUIRED", &DispatchSettings::loginRequired},
    {"TEMPDIR", &DispatchSettings::tempDir},
    {"EMAIL", &DispatchSettings::emailusr},
    {"PWD", &DispatchSettings::UserPass},
    {"DATAPATH", &DispatchSettings::datapath},
    {"FILETYPE", &DispatchSettings::fileType},
    {"ENCRYPTEDPDF", &DispatchSettings::encryptedPDF},
    {"PDFFORMAT", &DispatchSettings::PdfFormat},
    {"SUBJECT", &DispatchSettings::vSubject},
}};

const KeyField& keyField(const QString& key)
{
    for (const KeyField& entry : kKeyFields) {
        if (key.compare(QLatin1String(entry.key), Qt::CaseInsensitive) == 0)
            return entry;
    }
    throw QuorvelError(QStringLiteral("Unknown setting \"%1\"; the settings that can be set are: %2")
                           .arg(key, DispatchSettingKeys::keys().join(QStringLiteral(", "))));
}

[[noreturn]] void refuse(const char* key, const QString& text, const QString& accepted)
{
    throw QuorvelError(QStringLiteral("Invalid value \"%1\" for setting %2: use %3")
                           .arg(text, QLatin1String(key), accepted));
}

bool isOneOf(const QString& text, std::initializer_list<const char*> choices)
{
    for (const char* choice : choices) {
        if (text.compare(QLatin1String(choice), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QStringList DispatchSettingKeys::keys()
{
    QStringList names;
    for (const KeyField& entry : kKeyFields)
        names << QLatin1String(entry.key);
    return names;
}

void DispatchSettingKeys::set(DispatchSettings& settings, const QString& key, const QString& text)
{
    const KeyField& entry = keyField(key);
    const QString name = QLatin1String(entry.key);
    if (text.contains(u'\r') || text.contains(u'\n'))
        throw QuorvelError(
            QStringLiteral("Invalid value for setting %1: the settings file cannot hold a line "
                           "break")
                .arg(name));

    if (name == QLatin1String("LOGINREQUIRED")) {
        // The check box knows two states; any other text would silently read as "not required".
        if (text != QLatin1String("true") && text != QLatin1String("false"))
            refuse(entry.key, text, QStringLiteral("\"true\" or \"false\""));
        settings.loginRequired = text;
    } else if (name == QLatin1String("ENCRYPTEDPDF")) {
        // Any stored text but "YES" means unprotected, so "yes" must not be stored as typed.
        if (isOneOf(text, {"YES"}))
            settings.encryptedPDF = PayslipFileType::encryptedText(true);
        else if (isOneOf(text, {"NO"}))
            settings.encryptedPDF = PayslipFileType::encryptedText(false);
        else
            refuse(entry.key, text, QStringLiteral("YES or NO"));
        settings.fileType = QStringLiteral("PDF");
    } else if (name == QLatin1String("PDFFORMAT")) {
        if (isOneOf(text, {"DOSMODE", "Dot Matrix"}))
            settings.PdfFormat = PayslipFileType::layoutText(PayslipFileType::Layout::DotMatrix);
        else if (isOneOf(text, {"PDF", "Graphical"}))
            settings.PdfFormat = PayslipFileType::layoutText(PayslipFileType::Layout::Graphical);
        else
            refuse(entry.key, text, QStringLiteral("DOSMODE (Dot Matrix) or PDF (Graphical)"));
        settings.fileType = QStringLiteral("PDF");
    } else if (name == QLatin1String("FILETYPE")) {
        if (!isOneOf(text, {"PDF"}))
            refuse(entry.key, text, QStringLiteral("PDF"));
        settings.fileType = QStringLiteral("PDF");
    } else if (name == QLatin1String("TEMPDIR")) {
        settings.tempDir = tempDirFromText(text);
    } else {
        settings.*entry.field = text;
    }
}

QString DispatchSettingKeys::text(const DispatchSettings& settings, const QString& key)
{
    const KeyField& entry = keyField(key);
    const QString& value = settings.*entry.field;
    if (entry.field == &DispatchSettings::UserPass)
        return value.isEmpty() ? QString() : QStringLiteral("********");
    return value;
}

} // namespace quorvel::settings
