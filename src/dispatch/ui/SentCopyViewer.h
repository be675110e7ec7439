#pragma once

#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"

#include <memory>
#include <optional>

class QWidget;

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch::ui {

// Finds the copy a message sent through the mail profile left in its store (Sent Items, or the Outbox
// when it could not be filed) by the Message-ID the send journal keeps, and opens the message viewer on
// it. Logs on to the profile the dispatch run uses ("Default") once, at the first copy asked for.
class SentCopyViewer {
public:
    // profiles: nothing reads the user's profiles file when the first copy is asked for.
    explicit SentCopyViewer(
        Operator& op, std::optional<transport::mapi::MailProfiles> profiles = std::nullopt,
        QString profileName = transport::mapi::MailProfiles::kDefaultProfile,
        transport::mapi::MapiSession::StoreOpener opener = transport::mapi::MapiSession::realStores());
    ~SentCopyViewer();

    // The copy's entry, or nothing after telling the operator why (the profile cannot log on, no copy).
    std::optional<transport::mapi::EntryId> locate(const QString& messageId);
    // locate, then the viewer, modal over parent.
    void show(const QString& messageId, QWidget* parent);

    transport::mapi::MapiSession* session() const { return m_session.get(); }

private:
    Operator& m_operator;
    std::optional<transport::mapi::MailProfiles> m_profiles;
    QString m_profileName;
    transport::mapi::MapiSession::StoreOpener m_opener;
    std::unique_ptr<transport::mapi::MapiSession> m_session;
};

} // namespace quorvel::dispatch::ui
