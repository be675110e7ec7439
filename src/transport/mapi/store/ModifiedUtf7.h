#pragma once

#include <QByteArray>
#include <QString>

// IMAP's modified UTF-7 (RFC 3501, 5.1.3): how IMAP servers and Maildir++ folders (Dovecot, Courier)
// spell folder names that are not plain ASCII. "Gehälter" is "Geh&AOQ-lter", "&" is "&-".
namespace quorvel::transport::mapi::mutf7 {

QByteArray encode(const QString& name);
// Text that is not valid modified UTF-7 is taken as it stands (as Latin-1 where it is not UTF-8).
QString decode(const QByteArray& name);

} // namespace quorvel::transport::mapi::mutf7
