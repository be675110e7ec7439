/*
 * Maps settings-file key names to DispatchSettings fields through one table, and turns
 * command-line text into those fields and back. keyField finds a name without regard to case; set
 * then checks the value with the rule for that key and stores it, while text reads the field back
 * according to the member pointer's type and masks the password. Every refusal is a QuorvelError
 * that names the key and, for a bad value, what it accepts.
 */
#include "settings/DispatchSettingKeys.h"

#include "common/QuorvelError.h"
#include "settings/InputBoxRules.h"
#include "settings/PayslipFileType.h"
#include "settings/ToggleScramble.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <variant>

namespace quorvel::settings {

namespace {

// One key and the member it addresses; the variant's type tells set and text how to convert the
// value.
struct KeyField {
    const char* key;
    std::variant<QString DispatchSettings::*, int DispatchSettings::*, PdfEncryption DispatchSettings::*>
        field;
};

// Write order of the settings file.
const std::array<KeyField, 16> kKeyFields{{
    {"SMTP", &DispatchSettings::smtpServer},
    {"NAME", &DispatchSettings::smtpUser},
    {"PORT", &DispatchSettings::smtpPort},
    {"SSLMODE", &DispatchSettings::smtpSecurity},
    {"LOGINREQUIRED", &DispatchSettings::loginRequired},
    {"TEMPDIR", &DispatchSettings::tempDir},
    {"EMAIL", &DispatchSettings::senderAddress},
    {"PWD", &DispatchSettings::smtpPassword},
    {"DATAPATH", &DispatchSettings::datapath},
    {"FILETYPE", &DispatchSettings::fileType},
    {"ENCRYPTEDPDF", &DispatchSettings::encryptedPDF},
    {"PDFFORMAT", &DispatchSettings::PdfFormat},
    {"SUBJECT", &DispatchSettings::subjectTemplate},
    {"CAFILE", &DispatchSettings::caFile},
    {"MAXPERCONNECTION", &DispatchSettings::maxMessagesPerConnection},
    {"PDFENCRYPTION", &DispatchSettings::pdfEncryption},
}};

// Linear search in write order, so "port" and "Port" both find PORT; an unknown name throws with
// the list of all sixteen keys rather than returning nothing.
const KeyField& keyField(const QString& key)
{
    for (const KeyField& entry : kKeyFields) {
        if (key.compare(QLatin1String(entry.key), Qt::CaseInsensitive) == 0)
            return entry;
    }
    throw QuorvelError(QStringLiteral("Unknown setting \"%1\"; the settings that can be set are: %2")
                           .arg(key, DispatchSettingKeys::keys().join(QStringLiteral(", "))));
}

// Always throws, so a caller can go on after it without a return, e.g. a bad PORT-like choice
// leaves the settings unchanged.
[[noreturn]] void refuse(const char* key, const QString& text, const QString& accepted)
{
    throw QuorvelError(QStringLiteral("Invalid value \"%1\" for setting %2: use %3")
                           .arg(text, QLatin1String(key), accepted));
}

// Compares each choice without regard to case; an empty list of choices gives false.
bool isOneOf(const QString& text, std::initializer_list<const char*> choices)
{
    for (const char* choice : choices) {
        if (text.compare(QLatin1String(choice), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An empty text clears the setting. A path is made absolute, because the command line and the desktop
// program do not share a working folder; it must name a PEM certificate file now, since the transport
// would only find out at the first send.
QString caFileFromText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A relative path is resolved against this process's current working folder.
    const QFileInfo info(text);
    const QString accepted = QStringLiteral("the path of a PEM certificate file, or \"\" for none");
    QFile file(info.absoluteFilePath());
    // A directory, a missing path and a file that cannot be opened for reading all get the same
    // refusal.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        refuse("CAFILE", text, QStringLiteral("%1 (no readable file is there)").arg(accepted));
    // Only looks for the PEM begin marker anywhere in the file; the certificate itself is not
    // parsed.
    if (!file.readAll().contains("-----BEGIN CERTIFICATE-----"))
        refuse("CAFILE", text, QStringLiteral("%1 (the file holds no PEM certificate)").arg(accepted));
    // Stores the absolute path, not the text as typed.
    return info.absoluteFilePath();
}

int messageLimitFromText(const QString& text)
{
    // Only ASCII digits pass, so "", "-1", "+5" and " 5" are refused before toInt is tried.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    // toInt also fails on overflow: "99999999999" matches the pattern but leaves ok false, so it
    // is refused.
    const int value = digits.match(text).hasMatch() ? text.toInt(&ok, 10) : -1;
    if (!ok)
        refuse("MAXPERCONNECTION", text, QStringLiteral("a whole number of 0 or more (0: no limit)"));
    return value;
}

} // namespace

QString DispatchSettingKeys::notSetText()
{
    return QStringLiteral("(not set)");
}

// Names come from the table, so they keep its order and upper case.
QStringList DispatchSettingKeys::keys()
{
    QStringList names;
    for (const KeyField& entry : kKeyFields)
        names << QLatin1String(entry.key);
    return names;
}

void DispatchSettingKeys::set(DispatchSettings& settings, const QString& key, const QString& text)
{
    // The key is looked up first, so an unknown key is reported before the value is checked.
    const KeyField& entry = keyField(key);
    // The branches compare the table's canonical name, so the case the caller typed does not
    // change which rule applies.
    const QString name = QLatin1String(entry.key);
    if (text.contains(u'\r') || text.contains(u'\n'))
        throw QuorvelError(
            QStringLiteral("Invalid value for setting %1: the settings file cannot hold a line "
                           "break")
                .arg(name));

    // Case counts here: "True" or "TRUE" is refused.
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
        // Either answer also sets fileType to "PDF".
        settings.fileType = QStringLiteral("PDF");
    } else if (name == QLatin1String("PDFFORMAT")) {
        // E.g. "dot matrix" matches "Dot Matrix" and stores the DotMatrix layout text.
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
        // An empty text becomes the default settings folder; any other text is stored without
        // checking that the folder exists.
        settings.tempDir = tempDirFromText(text);
    } else if (name == QLatin1String("CAFILE")) {
        settings.caFile = caFileFromText(text);
    } else if (name == QLatin1String("MAXPERCONNECTION")) {
        settings.maxMessagesPerConnection = messageLimitFromText(text);
    } else if (name == QLatin1String("PDFENCRYPTION")) {
        // An unknown cipher name gives an empty optional and is refused with the accepted choices.
        const std::optional<PdfEncryption> chosen = PdfEncryptionText::parse(text);
        if (!chosen)
            refuse(entry.key, text, PdfEncryptionText::choices());
        settings.pdfEncryption = *chosen;
    } else if (name == QLatin1String("PWD")) {
        // The check runs before the assignment, so if it throws the stored password stays as it
        // was.
        checkStorablePassword(text);
        settings.smtpPassword = text;
    } else {
        // Every key left here (SMTP, NAME, PORT, SSLMODE, EMAIL, DATAPATH, SUBJECT) is a QString
        // member in the table.
        settings.*std::get<QString DispatchSettings::*>(entry.field) = text;
    }
}

QString DispatchSettingKeys::text(const DispatchSettings& settings, const QString& key)
{
    const KeyField& entry = keyField(key);
    // Integer fields come back as decimal text and the cipher through PdfEncryptionText; all
    // others are stored strings.
    if (const auto* number = std::get_if<int DispatchSettings::*>(&entry.field))
        return QString::number(settings.**number);
    if (const auto* cipher = std::get_if<PdfEncryption DispatchSettings::*>(&entry.field))
        return PdfEncryptionText::of(settings.**cipher);
    const auto field = std::get<QString DispatchSettings::*>(entry.field);
    const QString& value = settings.*field;
    // Only PWD is masked, chosen by member pointer: an empty password shows "(not set)", any other
    // "********" whatever its length.
    if (field == &DispatchSettings::smtpPassword)
        return value.isEmpty() ? notSetText() : QStringLiteral("********");
    // Other strings come back exactly as stored, an empty one included.
    return value;
}

} // namespace quorvel::settings
