#pragma once

#include "transport/mapi/MapiError.h"

#include <QStringList>

// What the two real stores share when they report a failure.
namespace quorvel::transport::mapi::store {

// Throws MapiError with component (the store's address), text and, when known, the system's or the
// protocol's words for the cause.
[[noreturn]] void fail(HResult code, const QString& component, const QString& text,
                       const QString& lowLevelText = {}, qint32 lowLevelError = 0);
// The system's words for an errno value.
QString systemText(int error);
// A folder as the texts name it: "Sent Items", "Projects/2026", or "the top of the mailbox".
QString folderText(const QStringList& folder);
// Whether a top-level name is the Inbox (any letter case, as IMAP's INBOX).
bool isInbox(const QString& name);
// The order of subfolders(): the Inbox first, then by name without regard to letter case.
bool folderNameLess(const QString& a, const QString& b);
// The header section of a message: the bytes up to and including the first empty line; all of it when
// there is none.
qsizetype headerLength(const QByteArray& message);

} // namespace quorvel::transport::mapi::store
