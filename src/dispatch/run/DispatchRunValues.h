#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// The transport a run hands its messages to: SMTP when a server address is set, Exchange otherwise, and
// the e-leave run's Lotus Notes hand-off.
enum class MailProtocol { Smtp, Exchange, Lotus };

// Login values and the selected company, fixed for as long as the dispatch window is open.
struct DispatchLogin {
    QString userId;
    QString period; // "YYYYMM"
    QString cycle;
    QString companyCode;
    QString companyName;
    QString programFolder; // holds the company logo and TEMPLATE\ELOGIN.TXT
    QString pdfOwnerPassword;
};

// The message templates the dispatch window holds between its showing and its closing; the subject
// template `subjectTemplate` is a setting and lives in settings::DispatchSettings.
struct DispatchTemplates {
    QStringList vMsg;          // body of payslip messages
    QStringList vMsg_Password; // password notice
    QString cFILENAME;         // the e-leave notice file, set by the e-leave command
};

} // namespace quorvel::dispatch
