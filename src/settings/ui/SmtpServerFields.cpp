/*
 * A form widget holding the mail server fields. setForm fills the boxes from a MailServerForm, and
 * form reads them back into a new one, so the caller works on a copy and decides what to keep. The
 * password box is enabled only while the login box is ticked. The browse button opens a
 * certificate file chooser that changes the certificate box only when the operator accepts a file.
 */
#include "settings/ui/SmtpServerFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorvel::settings::ui {

SmtpServerFields::SmtpServerFields(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QFormLayout(this);
    // No margins, so the fields line up with the dialog that embeds this widget.
    layout->setContentsMargins(0, 0, 0, 0);

    // The object names let each box be found by name, for example with findChild.
    m_smtpAddress = addTextBox(layout, QStringLiteral("Smtp Address"), QStringLiteral("edtSmtpAddress"));
    auto* note =
        new QLabel(QStringLiteral("Note: Exchange server does not require to input the IP address.  "));
    note->setObjectName(QStringLiteral("lblExchangeNote"));
    layout->addRow(note);
    m_email = addTextBox(layout, QStringLiteral("Email Address"), QStringLiteral("edtEmail"));
    m_userId = addTextBox(layout, QStringLiteral("User ID"), QStringLiteral("edtUserId"));

    m_loginRequired = new QCheckBox(QStringLiteral("Login required to send email   "));
    m_loginRequired->setObjectName(QStringLiteral("chkLoginRequired"));
    layout->addRow(m_loginRequired);

    m_password = addTextBox(layout, QStringLiteral("Password"), QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    m_port = addTextBox(layout, QStringLiteral("Port"), QStringLiteral("edtPort"));

    m_sslMode = new QComboBox;
    m_sslMode->setObjectName(QStringLiteral("cbSSLMode"));
    // The combo box is editable, so a mode outside the list can be typed and kept.
    m_sslMode->setEditable(true);
    for (const QString& mode : kSslModes)
        m_sslMode->addItem(mode);
    // A typed mode is stored as typed: no completion may turn "N" into "None", and the list stays the
    // three modes the transport knows.
    m_sslMode->setCompleter(nullptr);
    m_sslMode->setInsertPolicy(QComboBox::NoInsert);
    layout->addRow(QStringLiteral("SSL Mode"), m_sslMode);

    // A company relay with its own (private or self-signed) certificate: the file is trusted besides
    // the system's certificates. The box takes a typed path as well as a chosen one.
    m_caFile = new QLineEdit;
    m_caFile->setObjectName(QStringLiteral("edtCaFile"));
    m_caFile->setAlignment(Qt::AlignRight);
    m_caFile->setToolTip(QStringLiteral("The mail server's certificate (PEM file), when the server uses its "
                                        "own certificate. Leave empty to trust the system's certificates "
                                        "only."));
    m_browseCaFile = new QPushButton(QStringLiteral("..."));
    m_browseCaFile->setObjectName(QStringLiteral("btnBrowseCaFile"));
    m_browseCaFile->setToolTip(QStringLiteral("Choose the certificate file"));
    // Enter in a box saves the dialog as before; it never opens the chooser.
    m_browseCaFile->setAutoDefault(false);
    auto* caFileRow = new QHBoxLayout;
    caFileRow->setContentsMargins(0, 0, 0, 0);
    caFileRow->addWidget(m_caFile);
    caFileRow->addWidget(m_browseCaFile);
    layout->addRow(QStringLiteral("Server Certificate"), caFileRow);
    connect(m_browseCaFile, &QPushButton::clicked, this, &SmtpServerFields::browseCaFile);

    // toggled fires only when the state changes, so the next line sets the starting state by hand.
    connect(m_loginRequired, &QCheckBox::toggled, m_password, &QLineEdit::setEnabled);
    m_password->setEnabled(m_loginRequired->isChecked());
}

QLineEdit* SmtpServerFields::addTextBox(QFormLayout* layout, const QString& label, const QString& objectName)
{
    auto* box = new QLineEdit;
    box->setObjectName(objectName);
    box->setAlignment(Qt::AlignRight);
    layout->addRow(label, box);
    return box;
}

void SmtpServerFields::setForm(const MailServerForm& form)
{
    m_smtpAddress->setText(form.smtpServer);
    m_email->setText(form.senderAddress);
    m_userId->setText(form.smtpUser);
    m_password->setText(form.smtpPassword);
    m_port->setText(form.smtpPort);
    // setEditText shows a stored mode exactly as stored, even one that is not in the list.
    m_sslMode->setEditText(form.smtpSecurity);
    m_caFile->setText(form.caFile);
    m_loginRequired->setChecked(form.isLoginRequired);
    // Set directly because setChecked emits toggled only when the state changes; this keeps the
    // password box in step in every case.
    m_password->setEnabled(form.isLoginRequired);
}

MailServerForm SmtpServerFields::form() const
{
    MailServerForm form;
    form.smtpServer = m_smtpAddress->text();
    form.senderAddress = m_email->text();
    form.smtpUser = m_userId->text();
    form.smtpPassword = m_password->text();
    form.smtpPort = m_port->text();
    // On an editable combo box, currentText is the edit text, so a typed mode comes back exactly
    // as typed.
    form.smtpSecurity = m_sslMode->currentText();
    form.caFile = m_caFile->text();
    form.isLoginRequired = m_loginRequired->isChecked();
    return form;
}

void SmtpServerFields::browseCaFile()
{
    QFileDialog chooser(window(), QStringLiteral("Mail Server Certificate"),
                        QFileInfo(m_caFile->text()).absolutePath(),
                        QStringLiteral("PEM certificates (*.pem *.crt *.cer);;All files (*)"));
    chooser.setObjectName(QStringLiteral("dlgCaFile"));
    // Only an existing file can be accepted.
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (!m_caFile->text().isEmpty())
        chooser.selectFile(m_caFile->text());
    // A cancelled chooser, or one with no file selected, leaves the typed path untouched.
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        m_caFile->setText(chooser.selectedFiles().constFirst());
}

} // namespace quorvel::settings::ui
