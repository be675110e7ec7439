#pragma once

#include <QDialog>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {
class Operator;
}

namespace quorvel::transport::mapi {
class MapiSession;
class OutboxMessage;
class ProfileSubmission;
} // namespace quorvel::transport::mapi

namespace quorvel::transport::mapi::ui {

// "Untitled - Message (Plain Text)": composes one message in the Outbox of the open store, attaches a
// file, saves it, and sends it through the profile's submission server; or loads an Outlook message
// file to forward it.
class TfrmNewMess : public QDialog {
    Q_OBJECT
public:
    TfrmNewMess(Operator& op, MapiSession& session, QWidget* parent = nullptr);
    ~TfrmNewMess() override;

    QLineEdit* ebTo() const { return m_to; }
    QLineEdit* ebCc() const { return m_cc; }
    QLineEdit* ebBcc() const { return m_bcc; }
    QLineEdit* ebSuubject() const { return m_subject; }
    QLineEdit* ebAttach() const { return m_attach; }
    QPlainTextEdit* MessageBody() const { return m_body; }
    QPushButton* sbSend() const { return m_send; }
    QPushButton* sbAttach() const { return m_attachButton; }

    // Asked before the untouched sample subject and text go out.
    static QString sampleTextQuestion();

    // For tests: the file the open dialogs answer with (empty: cancelled).
    void setOpenAnswer(std::optional<QString> path) { m_openAnswer = std::move(path); }

public Q_SLOTS:
    void sbSendClick();
    void sbSaveClick();
    void sbAttachClick();
    void SpeedButton1Click();
    void sbToClick();
    void ebSuubjectChange();

private:
    // 0 when saved, 1 when input was missing, or the failure's code.
    qint32 SaveNewMessage();
    QString askOpenPath(const QString& filter);
    void showRecipients();

    Operator& m_operator;
    MapiSession& m_session;
    std::unique_ptr<OutboxMessage> m_message;
    std::unique_ptr<ProfileSubmission> m_submission;
    std::optional<QString> m_openAnswer;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_cc = nullptr;
    QLineEdit* m_bcc = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_attach = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_attachButton = nullptr;
    QPushButton* m_load = nullptr;
};

} // namespace quorvel::transport::mapi::ui
