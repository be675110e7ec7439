/*
 * Reads and writes the INI file of mail profiles, one section per profile. The constructor loads
 * every section at once into m_profiles, and find(), get() and names() answer from that list
 * without rereading the file. save() writes one profile's keys to disk, then replaces that profile
 * in the list. Passwords are scrambled on disk with one constant, fixed at construction, that is
 * used both for reading and for saving.
 */
#include "transport/mapi/session/MailProfiles.h"

#include "common/IniFile.h"
#include "settings/ToggleScramble.h"
#include "transport/mapi/MapiError.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quorvel::transport::mapi {

const QString MailProfiles::kDefaultProfile = QStringLiteral("Default");

namespace {

QString constantOrDefault(const QString& constant)
{
    // An empty constant, the constructor's default, falls back to the settings' default constant.
    return constant.isEmpty() ? settings::kDefaultScrambleConstant : constant;
}

} // namespace

QString MailProfiles::defaultPath()
{
    // A QUORVEL_PROFILES that is set but empty counts as unset.
    if (const QString path = qEnvironmentVariable(kFileVariable); !path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quorvel/profiles.ini");
}

MailProfiles::MailProfiles(QString path, QString scrambleConstant)
    : m_path(std::move(path)), m_scrambleConstant(constantOrDefault(scrambleConstant))
{
    // Each section becomes one profile, in the file's section order, and a missing key reads as
    // empty. Every value passes refuseTrailingComment before use, so the first offending value
    // throws and no object is made.
    const IniFile file(m_path);
    for (const QString& section : file.sections()) {
        const auto value = [&](const QString& key) {
            const QString text = file.read(section, key, {});
            refuseTrailingComment(section, key, text);
            return text;
        };
        MailProfile profile;
        profile.name = section;
        profile.store = value(QStringLiteral("STORE"));
        profile.submit = value(QStringLiteral("SUBMIT"));
        profile.sslMode = value(QStringLiteral("SSLMODE"));
        profile.sender = value(QStringLiteral("SENDER"));
        profile.caFile = value(QStringLiteral("CAFILE"));
        // Unscrambled with the same constant save() scrambles with.
        profile.password =
            settings::unscramblePassword(value(QStringLiteral("PASSWORD")), m_scrambleConstant);
        m_profiles.append(profile);
    }
}

void MailProfiles::refuseTrailingComment(const QString& section, const QString& key,
                                         const QString& value) const
{
    // The file has comments on lines of their own only: "; ..." after a value is read as part of it, and
    // would make STORE a folder of that name or SUBMIT a server that cannot be reached.
    static const QRegularExpression comment(QStringLiteral("\\s;"));
    // A blank followed by ";" anywhere in the value counts: "maildir:/x   ; old" throws,
    // "maildir:/x;y" does not.
    if (!value.contains(comment))
        return;
    throw QuorvelError(
        QStringLiteral("%1, section [%2], key %3: the value \"%4\" ends in a comment (blanks, then \";\"), "
                       "which would be read as part of the value. Put the comment on a line of its own, "
                       "starting with \";\", and leave only the value after \"%3=\".")
            .arg(QDir::toNativeSeparators(m_path), section, key, value));
}

QStringList MailProfiles::names() const
{
    QStringList names;
    for (const MailProfile& profile : m_profiles)
        names.append(profile.name);
    return names;
}

std::optional<MailProfile> MailProfiles::find(const QString& name) const
{
    // Names match case-insensitively and the first match wins, so "default" finds the section
    // [Default].
    for (const MailProfile& profile : m_profiles)
        if (profile.name.compare(name, Qt::CaseInsensitive) == 0)
            return profile;
    return std::nullopt;
}

MailProfile MailProfiles::get(const QString& name) const
{
    if (auto profile = find(name))
        return *profile;
    MapiErrorInfo info;
    info.component = QStringLiteral("Mail profiles");
    info.text =
        QStringLiteral("There is no mail profile \"%1\" in %2.").arg(name, QDir::toNativeSeparators(m_path));
    throw MapiError(MAPI_E_LOGON_FAILED, info);
}

void MailProfiles::save(const MailProfile& profile)
{
    IniFile file(m_path);
    // The parent folder is made before saving, so the first profile can be written where no folder
    // exists yet.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    file.write(profile.name, QStringLiteral("STORE"), profile.store);
    file.write(profile.name, QStringLiteral("SUBMIT"), profile.submit);
    file.write(profile.name, QStringLiteral("SSLMODE"), profile.sslMode);
    file.write(profile.name, QStringLiteral("SENDER"), profile.sender);
    file.write(profile.name, QStringLiteral("CAFILE"), profile.caFile);
    file.write(profile.name, QStringLiteral("PASSWORD"),
               settings::scramblePassword(profile.password, m_scrambleConstant));
    file.save();
    // The list copy is replaced by name, case-insensitively, and moved to the end, so names() then
    // lists it last.
    m_profiles.removeIf([&profile](const MailProfile& known) {
        return known.name.compare(profile.name, Qt::CaseInsensitive) == 0;
    });
    m_profiles.append(profile);
}

} // namespace quorvel::transport::mapi
