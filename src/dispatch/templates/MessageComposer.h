#pragma once

#include "common/Operator.h"
#include "dispatch/templates/TemplateContext.h"

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// Builds the subject and body of each message of a dispatch run, and the password notice, from the
// office's templates or the built-in texts.
class MessageComposer {
public:
    // What a password run sends: the notice file's content and the message body.
    struct PasswordNotice {
        QString fileContent; // written to the attached notice file
        QString body;        // the cover letter, or empty when the built-in notice is used
    };

    // The context and the operator must outlive the composer; the run may change the context between
    // employees (the e-leave flag, for instance).
    MessageComposer(const TemplateContext& context, Operator& op);

    // The subject template of the run (subjectTemplate, or the password subjects), expanded with the subject
    // tags and stripped of control characters, the line break the expansion appends included.
    QString subject(const Recipient& recipient, bool isPasswordRun, const QString& subjectTemplate) const;

    // vMsg expanded with the message tags, or the built-in body when vMsg has no lines.
    QString payslipBody(const Recipient& recipient, const QStringList& vMsg) const;

    // vMsg_Password expanded; when that yields text, it is the file content and the cover letter is the
    // body, otherwise the built-in notice is the content and the body is empty.
    PasswordNotice passwordNotice(const Recipient& recipient, const QStringList& vMsg_Password) const;

private:
    const TemplateContext& m_context;
    Operator& m_operator;
};

} // namespace quorvel::dispatch
