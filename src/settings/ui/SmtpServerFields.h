#pragma once

#include "settings/MailServerForm.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace quorvel::settings::ui {

// The boxes of an SMTP server setting, top to bottom as the operator fills them in. Shared by the
// "Mail Server Configuration" dialog and the SMTP tab of the Lotus Notes setup dialog.
class SmtpServerFields : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSslModes[] = {QStringLiteral("None"), QStringLiteral("Dedicated Port"),
                                               QStringLiteral("Use StartTLS")};

    explicit SmtpServerFields(QWidget* parent = nullptr);

    void setForm(const MailServerForm& form);
    MailServerForm form() const;

    QLineEdit* edtSmtpAddress() const { return m_smtpAddress; }
    QLineEdit* edtEmail() const { return m_email; }
    QLineEdit* edtUserId() const { return m_userId; }
    QCheckBox* chkLoginRequired() const { return m_loginRequired; }
    QLineEdit* edtPassword() const { return m_password; }
    QLineEdit* edtPort() const { return m_port; }
    QComboBox* cbSSLMode() const { return m_sslMode; }
    QLineEdit* edtCaFile() const { return m_caFile; }
    QPushButton* btnBrowseCaFile() const { return m_browseCaFile; }

public Q_SLOTS:
    // Lets the operator pick the certificate file; cancelling keeps the box as it was.
    void browseCaFile();

private:
    QLineEdit* addTextBox(QFormLayout* layout, const QString& label, const QString& objectName);

    QLineEdit* m_smtpAddress = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_userId = nullptr;
    QCheckBox* m_loginRequired = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_port = nullptr;
    QComboBox* m_sslMode = nullptr;
    QLineEdit* m_caFile = nullptr;
    QPushButton* m_browseCaFile = nullptr;
};

} // namespace quorvel::settings::ui
