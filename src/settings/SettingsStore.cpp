/*
 * Moves the dispatch settings between one company's INI file and a DispatchSettings struct. read
 * fills the struct key by key from the IP, PROFILE and FIELD sections, fills in defaults and
 * validates numbers and the cipher as it goes. write puts the same fields back into the file and
 * saves it once. Both use the scramble constant given at construction for the password, so a file
 * must be read with the constant it was written with.
 */
#include "settings/SettingsStore.h"

#include "common/IniFile.h"
#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::settings {

namespace {

// The text read returns for a missing key. Each field below decides for itself what "N" turns
// into.
const QString kNotSet = QStringLiteral("N");
const QString kSectionIp = QStringLiteral("IP");
const QString kSectionProfile = QStringLiteral("PROFILE");
const QString kSectionField = QStringLiteral("FIELD");

// The error names the key and the file: the operator has to find the line to correct among several
// companies' files.
int toInteger(const QString& text, const char* key, const QString& iniPath)
{
    // The pattern accepts only an optional sign followed by digits, so empty text and text with
    // spaces fail here rather than reaching toInt. An overflowing value such as "99999999999"
    // matches the pattern, but toInt then leaves ok false.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // When the pattern fails, ok stays false, so a bad form and an overflow both reach the same
    // error.
    const int value = decimal.match(text).hasMatch() ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw QuorvelError(QStringLiteral("%1 in %2: '%3' is not a valid integer value")
                               .arg(QLatin1String(key), iniPath, text));
    return value;
}

bool holdsKey(const IniFile& ini, const QString& section, const char* key)
{
    // The lookup ignores case, so a key written by hand as "cafile" counts as present.
    return ini.sectionKeys(section).contains(QLatin1String(key), Qt::CaseInsensitive);
}

} // namespace

SettingsStore::SettingsStore(QString scrambleConstant) : m_scrambleConstant(std::move(scrambleConstant)) {}

void SettingsStore::read(const QString& iniPath, const QString& userid, DispatchSettings& s) const
{
    const IniFile ini(iniPath);
    const auto profile = [&ini](const char* key) {
        return ini.read(kSectionProfile, QString::fromLatin1(key), kNotSet);
    };

    // These two are reset first because below only a "Y" or a valid number sets them; without the
    // reset, values left from an earlier read would stay.
    s.isRelayEnabled = false;
    s.vUseProt = 0;

    s.smtpServer = ini.read(kSectionIp, QStringLiteral("SMTP"), kNotSet);
    s.loginRequired = profile("LOGINREQUIRED");
    s.smtpUser = profile("NAME");
    s.smtpSecurity = profile("SSLMODE");
    s.smtpPort = profile("PORT");
    s.subjectTemplate = profile("SUBJECT");
    // A missing SUBJECT becomes an empty subject, not the subject "N".
    if (s.subjectTemplate == kNotSet)
        s.subjectTemplate.clear();
    if (profile("RELAY_ENABLED") == QStringLiteral("Y"))
        s.isRelayEnabled = true;
    // A set interval also switches the relay timer on. A missing one leaves relayInterval and
    // isRelayTimerActive as the caller had them.
    if (const QString interval = profile("RELAY_INTERVAL"); interval != kNotSet) {
        s.relayInterval = toInteger(interval, "RELAY_INTERVAL", iniPath);
        s.isRelayTimerActive = true;
    }
    s.senderAddress = profile("EMAIL");
    // "N" is the missing key: no password, not the password "N" (a typed "N" is stored scrambled).
    const QString storedPassword = profile("PWD");
    s.smtpPassword =
        storedPassword == kNotSet ? QString() : unscramblePassword(storedPassword, m_scrambleConstant);
    s.datapath = profile("DATAPATH");
    const QString protocol = profile("PROTOCOL");
    s.fileType = profile("FILETYPE");
    s.encryptedPDF = profile("ENCRYPTEDPDF");
    s.PdfFormat = profile("PDFFORMAT");

    s.fileType = QStringLiteral("PDF");
    // A missing ENCRYPTEDPDF reads as encrypted.
    if (s.encryptedPDF == kNotSet)
        s.encryptedPDF = QStringLiteral("YES");
    // Only the exact "DOSMODE" is kept; "dosmode", "N" or any other text becomes "PDF".
    if (s.PdfFormat != QStringLiteral("DOSMODE"))
        s.PdfFormat = QStringLiteral("PDF");
    s.pdfReader = profile("PDFreader");
    // If PROTOCOL is invalid, the read ends here with the fields above already changed.
    if (protocol != kNotSet)
        s.vUseProt = toInteger(protocol, "PROTOCOL", iniPath);
    // Without a NAME key, the login name falls back to the caller's userid.
    if (s.smtpUser == kNotSet)
        s.smtpUser = userid;
    if (s.senderAddress == kNotSet)
        s.senderAddress = QStringLiteral("NONE");
    s.datapath = profile("DATAPATH");
    if (s.datapath == kNotSet)
        s.datapath.clear();

    // Only the number of keys in the FIELD section is kept, not their values.
    s.fieldKeyCount = ini.sectionKeys(kSectionField).size();

    s.hrPortal = profile("HRPORTAL");
    if (s.hrPortal == kNotSet)
        s.hrPortal = DispatchSettings::kDefaultHrPortal;

    s.caFile = profile("CAFILE");
    if (s.caFile == kNotSet)
        s.caFile.clear();
    s.maxMessagesPerConnection = 0;
    if (const QString limit = profile("MAXPERCONNECTION"); limit != kNotSet) {
        s.maxMessagesPerConnection = toInteger(limit, "MAXPERCONNECTION", iniPath);
        // Example: "-5" parses, but the field is put back to 0 before throwing, so the struct
        // never keeps a negative limit.
        if (s.maxMessagesPerConnection < 0) {
            s.maxMessagesPerConnection = 0;
            throw QuorvelError(QStringLiteral("MAXPERCONNECTION in %1: '%2' is not a valid number of "
                                              "messages per connection (0 or more; 0 for no limit)")
                                   .arg(iniPath, limit));
        }
    }
    // An unknown cipher is refused rather than read as AES-128: a typo must not quietly weaken the
    // protection the office chose.
    s.pdfEncryption = PdfEncryption::Aes128;
    if (const QString cipher = profile("PDFENCRYPTION"); cipher != kNotSet) {
        // The text is trimmed before parsing, so " aes256 " reads as AES256, while the error
        // message shows the text exactly as stored.
        const std::optional<PdfEncryption> chosen = PdfEncryptionText::parse(cipher.trimmed());
        if (!chosen)
            throw QuorvelError(QStringLiteral("PDFENCRYPTION in %1: '%2' is not a PDF encryption (use %3)")
                                   .arg(iniPath, cipher, PdfEncryptionText::choices()));
        s.pdfEncryption = *chosen;
    }
}

void SettingsStore::write(const QString& iniPath, const DispatchSettings& s) const
{
    // The file's current contents are loaded first, so sections and keys not written below stay as
    // they were.
    IniFile ini(iniPath);
    const auto profile = [&ini](const char* key, const QString& value) {
        ini.write(kSectionProfile, QString::fromLatin1(key), value);
    };

    // Written only when in use or already in the file, so that the files of companies that use neither
    // keep exactly the keys they have always had.
    const auto profileUnlessDefault = [&ini](const char* key, const QString& value, bool isDefault) {
        // Example: a limit of 0 in a file without MAXPERCONNECTION writes nothing. If the file
        // already holds "MAXPERCONNECTION=5", "0" is written over it, so going back to the default
        // still takes effect.
        if (!isDefault || holdsKey(ini, kSectionProfile, key))
            ini.write(kSectionProfile, QString::fromLatin1(key), value);
    };

    ini.write(kSectionIp, QStringLiteral("SMTP"), s.smtpServer);
    profile("NAME", s.smtpUser);
    profile("PORT", s.smtpPort);
    profile("SSLMODE", s.smtpSecurity);
    profile("LOGINREQUIRED", s.loginRequired);
    profile("TEMPDIR", s.tempDir);
    profile("EMAIL", s.senderAddress);
    // An empty password is stored as "N", which read turns back into no password. scramblePassword
    // may throw here, before save, which leaves the file untouched.
    profile("PWD", s.smtpPassword.isEmpty() ? kNotSet : scramblePassword(s.smtpPassword, m_scrambleConstant));
    profile("DATAPATH", s.datapath);
    profile("PROTOCOL", QString::number(s.vUseProt));
    profile("FILETYPE", s.fileType);
    profile("ENCRYPTEDPDF", s.encryptedPDF);
    profile("PDFFORMAT", s.PdfFormat);
    profile("PDFReader", s.pdfReader);
    profile("SUBJECT", s.subjectTemplate);
    profileUnlessDefault("CAFILE", s.caFile, s.caFile.isEmpty());
    profileUnlessDefault("MAXPERCONNECTION", QString::number(s.maxMessagesPerConnection),
                         s.maxMessagesPerConnection == 0);
    profileUnlessDefault("PDFENCRYPTION", PdfEncryptionText::of(s.pdfEncryption),
                         s.pdfEncryption == PdfEncryption::Aes128);
    // The only step that touches the disk; an error at any earlier step leaves the file as it was.
    ini.save();
}

} // namespace quorvel::settings
