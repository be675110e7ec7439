#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/session/MessageView.h"
#include "transport/mapi/ui/MessageBodyBrowser.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace quorvel {
class Operator;
}

namespace quorvel::transport::mapi::ui {

// "One Message": shows one message of the store (class, subject, sender, To, Cc, date, attachments, body)
// and saves an
// attachment or the whole message as an Outlook message file.
class TfrmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMessage(Operator& op, QWidget* parent = nullptr);
    ~TfrmMessage() override;

    enum class Opened { Yes, Failed, Cancelled };
    // Fills the window; the message is marked read. The message is read off the window's thread, with a
    // progress window (and Cancel) when that takes a while. Failed (after a message box) when it cannot
    // be opened, Cancelled (and nothing said, nothing marked) when the operator stopped it.
    Opened OpenMessage(MapiSession& session, const EntryId& message);
    // How long opening runs before its progress window shows (0.3 s unless told).
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    // Shows a message already in memory.
    void showMessage(MessageView view);

    QLabel* lbMessageClass() const { return m_class; }
    QLabel* lbMessageSubject() const { return m_subject; }
    QLabel* lbMessageSender() const { return m_sender; }
    QLabel* lbMessageTo() const { return m_to; }
    QLabel* lbMessageCc() const { return m_cc; }
    QLabel* lbMessageDate() const { return m_date; }
    QLabel* lbMessageAttachments() const { return m_attachments; }
    MessageBodyBrowser* MessageBody() const { return m_body; }
    QListWidget* lbAttachments() const { return m_list; }
    QPushButton* bgSave() const { return m_save; }
    QPushButton* btSaveMessage() const { return m_saveMessage; }

    // For tests: answers the save dialogs instead of asking.
    void setSaveAnswer(std::optional<QString> path) { m_saveAnswer = std::move(path); }

public Q_SLOTS:
    void lbAttachmentsClick();
    void bgSaveClick();
    void btSaveMessageClick();

private:
    QString askSavePath(const QString& proposed, const QString& filter, const QString& suffix);

    Operator& m_operator;
    std::optional<MessageView> m_view;
    std::optional<std::optional<QString>> m_saveAnswer;
    int m_progressDelay = 300;
    QLabel* m_class = nullptr;
    QLabel* m_subject = nullptr;
    QLabel* m_sender = nullptr;
    QLabel* m_to = nullptr;
    QLabel* m_cc = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_attachments = nullptr;
    MessageBodyBrowser* m_body = nullptr;
    QLabel* m_fileIcon = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveMessage = nullptr;
};

} // namespace quorvel::transport::mapi::ui
