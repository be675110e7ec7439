#pragma once

#include "settings/PdfEncryption.h"

#include <QString>

namespace quorvel::settings {

// The dispatch window's settings fields, as read from and written to the per-company settings file.
// Texts keep the file's conventions: "N" means not set, flags are compared exactly.
struct DispatchSettings {
    static inline const QString kDefaultHrPortal = QStringLiteral("https://hr.example.com/ess");
    // Names a CA file (PEM) that replaces caFile, for trying a relay's certificate without a settings
    // change and for installations that keep the file path outside the settings.
    static constexpr const char* kCaFileVariable = "QUORVEL_SMTP_CAFILE";

    QString smtpServer;      // SMTP server address; empty selects the Exchange transport
    QString loginRequired;   // "true" when the SMTP server needs a login
    QString smtpUser;        // SMTP login name
    QString smtpSecurity;    // "None", "Dedicated Port" or "Use StartTLS"
    QString smtpPort;        // SMTP port as typed
    QString subjectTemplate; // mail subject template

    bool isRelayEnabled = false;     // pace the sending, one message per relay timer tick
    int relayInterval = 5000;        // relay timer interval in milliseconds
    bool isRelayTimerActive = false; // whether the relay timer runs

    QString senderAddress; // sender address
    QString smtpPassword;  // SMTP password, plain text in memory
    QString datapath;      // location name for the Lotus Notes transport
    int vUseProt = 0;      // stored protocol number; nothing else uses it
    QString fileType;      // payslip file type, always "PDF"
    QString encryptedPDF;  // "YES" or "NO": protect payslip documents with the employee's password
    QString PdfFormat;     // "DOSMODE" or "PDF"
    QString pdfReader;     // stored text; nothing else uses it
    QString tempDir;       // the settings folder in use
    int fieldKeyCount = 0; // number of keys in section "FIELD": the length of the load progress bar
    // Address of the HR web portal named in the e-leave notice; read only, never written.
    QString hrPortal = kDefaultHrPortal;
    // A PEM file of extra CA certificates the SMTP transport trusts besides the system store, for a
    // company's own relay with a private or self-signed certificate; empty: the system store only.
    // The environment variable kCaFileVariable overrides it for a whole run.
    QString caFile;
    // Messages sent over one SMTP connection before the transport opens a new one, for relays that
    // limit them; 0: no limit.
    int maxMessagesPerConnection = 0;
    // The cipher of protected payslips; AES-128 unless the office chose AES-256.
    PdfEncryption pdfEncryption = PdfEncryption::Aes128;

    // Copied from the mail profile table; held only.
    QString IPPORT;
    QString PassRead;
    QString MAILFILE; // the Lotus mail file; never stored in the settings file
};

} // namespace quorvel::settings
