/*
 * Builds each dispatch message with MessageWriter and stores the bytes in an owner-only .eml file
 * named after the employee number, so a run can be checked without sending anything. A message
 * MessageWriter refuses gives a Refused result whose text comes from SendResult::refusalText with
 * code 0. A written message gives Kept with its Message-ID and no other text.
 */
#include "transport/smtp/DryRunHandOff.h"

#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "transport/SendResult.h"
#include "transport/mime/MessageWriter.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel::transport {

// With no clock given, the current local time is used; a supplied clock fixes the time that goes
// into the Date header.
DryRunHandOff::DryRunHandOff(QString folder, Clock clock)
    : m_folder(std::move(folder)), m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        throw QuorvelError(
            QStringLiteral("The dry-run folder \"%1\" does not exist; create it first.").arg(m_folder));
}

QString DryRunHandOff::fileFor(const QString& employeeNumber) const
{
    // Each character is checked on its own, so a number never reaches the folder unmapped: "A/12
    // 7" becomes "A_12_7.eml", and an empty number becomes "_.eml".
    QString name = employeeNumber;
    for (QChar& c : name) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain)
            c = u'_';
    }
    if (name.isEmpty())
        name = QStringLiteral("_");
    return QDir(m_folder).filePath(name + QStringLiteral(".eml"));
}

MailHandOff::Result DryRunHandOff::handOff(const QString& employeeNumber, const MailMessage& message)
{
    WrittenMessage mail;
    try {
        mail = MessageWriter::write(message, m_clock());
    } catch (const QuorvelError& error) {
        // The same refusal the transport would report for this message.
        return {Outcome::Refused, SendResult::refusalText(0, error.text(), message.to), {}, {}};
    }
    OwnerOnlyFile::write(fileFor(employeeNumber), mail.content);
    return {Outcome::Kept, {}, {}, mail.messageId};
}

} // namespace quorvel::transport
