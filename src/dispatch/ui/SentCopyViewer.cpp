/*
 * Finds the copy a sent message left in the mail store, by its Message-ID, and opens it in the
 * message viewer. The profiles and the session are made on the first lookup and kept for later
 * ones. A logon that throws leaves no session, so the next lookup tries again. A MAPI error, a
 * profile error or a miss is each told to the operator, and the result is then empty.
 */
#include "dispatch/ui/SentCopyViewer.h"

#include "common/Operator.h"
#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/session/MessageIdSearch.h"
#include "transport/mapi/ui/TfrmMessage.h"
#include "widgets/WaitCursor.h"

namespace quorvel::dispatch::ui {

using namespace transport::mapi;

SentCopyViewer::SentCopyViewer(Operator& op, std::optional<MailProfiles> profiles, QString profileName,
                               MapiSession::StoreOpener opener)
    : m_operator(op), m_profiles(std::move(profiles)), m_profileName(std::move(profileName)),
      m_opener(std::move(opener))
{
}

SentCopyViewer::~SentCopyViewer() = default;

std::optional<EntryId> SentCopyViewer::locate(const QString& messageId)
{
    try {
        // The wait cursor lasts only as long as the try block, so it is gone before any message
        // reaches the operator.
        const widgets::WaitCursor wait;
        if (!m_profiles)
            m_profiles.emplace();
        if (!m_session)
            m_session = MapiSession::logon(*m_profiles, m_profileName, m_operator, m_opener);
        if (const auto found = MessageIdSearch(*m_session).find(messageId))
            return found->entry;
    } catch (const MapiError& error) {
        m_operator.error(QStringLiteral("The mail profile \"%1\" cannot be opened to find the sent copy:\n")
                             .arg(m_profileName) +
                         MapiErrorText::format(&error.info(), error.code()));
        return std::nullopt;
    } catch (const QuorvelError& error) {
        m_operator.error(QStringLiteral("The mail profiles cannot be read to find the sent copy:\n") +
                         error.text());
        return std::nullopt;
    }
    // Reached only when the search found nothing; the session exists here because logon returned.
    m_operator.inform(
        QStringLiteral("No copy of the message %1 is in the mailbox of the mail profile \"%2\" (%3).\n"
                       "Only messages sent through the mail profile leave a copy, in Sent Items; one sent "
                       "through an SMTP server keeps none, and a copy deleted since is gone.")
            .arg(messageId, m_profileName, m_session->store().uri()));
    return std::nullopt;
}

void SentCopyViewer::show(const QString& messageId, QWidget* parent)
{
    const auto entry = locate(messageId);
    if (!entry)
        return;
    transport::mapi::ui::TfrmMessage viewer(m_operator, parent);
    // The viewer is shown modally only when the message opened.
    if (viewer.OpenMessage(*m_session, *entry) == transport::mapi::ui::TfrmMessage::Opened::Yes)
        viewer.exec();
}

} // namespace quorvel::dispatch::ui
