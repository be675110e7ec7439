/*
 * Loads one user's row of the mail profile table from the company database into the dispatch
 * settings.
 */
#include "settings/MailProfile.h"

#include "data/Table.h"

namespace quorvel::settings {

bool readMailProfile(data::Connection& company, const QString& userid, DispatchSettings& settings)
{
    data::Table profiles(company, QStringLiteral("EMAILPROFILE.ADT"));
    // The USERID index lets findKey below look up the user by that one column.
    profiles.setIndexFieldNames(QStringLiteral("USERID"));
    profiles.setReadOnly(true);
    profiles.open();
    // With no row for the user it returns before any field is read, so the settings stay as they
    // were.
    if (!profiles.findKey({userid}))
        return false;

    // Read all before changing anything, so a missing field leaves the settings as they were.
    const auto field = [&profiles](const char* name) { return profiles.asString(QLatin1String(name)); };
    const QString ip = field("IP"), name = field("NAME"), email = field("EMAIL"), pwd = field("PWD"),
                  datapath = field("DATAPATH"), protocal = field("PROTOCAL"), fileType = field("FILETYPE"),
                  passRead = field("PASSREAD"), lotusFile = field("LOTUS_FILE_NAME");
    settings.smtpServer = ip;
    settings.smtpUser = name;
    settings.senderAddress = email;
    settings.smtpPassword = pwd;
    settings.datapath = datapath;
    // PROTOCAL goes to IPPORT, not to vUseProt.
    settings.IPPORT = protocal;
    // The file type is taken as stored, so it can differ from the "PDF" that
    // PayslipFileType::applyTo writes.
    settings.fileType = fileType;
    settings.PassRead = passRead;
    settings.MAILFILE = lotusFile;
    return true;
}

} // namespace quorvel::settings
