#pragma once

#include "transport/mapi/session/MailProfile.h"

#include <QStringList>
#include <optional>

namespace quorvel::transport::mapi {

// The mail profiles file, profiles.ini: one section per profile with the keys STORE, SUBMIT, SSLMODE,
// SENDER, CAFILE and PASSWORD (scrambled as the mail password of the settings). It lives in
// $XDG_CONFIG_HOME/quorvel/ unless QUORVEL_PROFILES names another file, holds passwords, and is
// therefore written owner-only. The profile called "Default" is the one a dispatch run logs on to.
class MailProfiles {
public:
    static constexpr const char* kFileVariable = "QUORVEL_PROFILES";
    static const QString kDefaultProfile;

    // The file in use: QUORVEL_PROFILES, else the user's configuration folder.
    static QString defaultPath();

    // Reads the file (a missing file has no profiles). Raises QuorvelError for a damaged file and for a
    // value followed by a comment ("STORE=maildir:/x   ; ..."): comments stand on lines of their own.
    explicit MailProfiles(QString path = defaultPath(), QString scrambleConstant = {});

    const QString& path() const { return m_path; }
    QStringList names() const;
    std::optional<MailProfile> find(const QString& name) const;
    // Raises MapiError (MAPI_E_LOGON_FAILED) naming the profile and the file when there is none of that
    // name.
    MailProfile get(const QString& name) const;

    // Writes one profile (all its keys; the password scrambled) and saves the file owner-only.
    void save(const MailProfile& profile);

private:
    // Raises QuorvelError naming the file, section and key for a value with a comment after it.
    void refuseTrailingComment(const QString& section, const QString& key, const QString& value) const;

    QString m_path;
    QString m_scrambleConstant;
    QList<MailProfile> m_profiles;
};

} // namespace quorvel::transport::mapi
