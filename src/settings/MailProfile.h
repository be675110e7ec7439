#pragma once

#include "settings/DispatchSettings.h"

namespace quorvel::data {
class Connection;
}

namespace quorvel::settings {

// `readMailProfile`: replaces the mail settings by the user's row of the mail profile table
// "EMAILPROFILE.ADT" (one row per user ID). Every one of the nine fields is read by name, so a table that
// lacks one raises the database error naming it. The password is copied as stored.
// Returns false, changing nothing, when the user has no row.
bool readMailProfile(data::Connection& company, const QString& userid, DispatchSettings& settings);

} // namespace quorvel::settings
