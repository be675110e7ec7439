/*
 * Turns a recipient and the run's templates into the subject, the body and the password notice.
 * Each call builds a fresh TemplateTags for the recipient, wraps one of its tag methods in a
 * TagExpander and expands the lines. Built-in DefaultTexts stand in wherever a template is empty.
 */
#include "dispatch/templates/MessageComposer.h"

#include "dispatch/templates/DefaultTexts.h"
#include "dispatch/templates/StripControlChars.h"
#include "dispatch/templates/TagExpander.h"
#include "dispatch/templates/TemplateTags.h"

namespace quorvel::dispatch {

MessageComposer::MessageComposer(const TemplateContext& context, Operator& op)
    : m_context(context), m_operator(op)
{
}

QString MessageComposer::subject(const Recipient& recipient, bool isPasswordRun,
                                 const QString& subjectTemplate) const
{
    QString text;
    // Password runs ignore subjectTemplate entirely; the e-leave flag is read at call time from
    // the shared context.
    if (isPasswordRun)
        text = m_context.isELeave ? DefaultTexts::eLeavePasswordSubject() : DefaultTexts::passwordSubject();
    else
        text = subjectTemplate.isEmpty() ? DefaultTexts::payslipSubject() : subjectTemplate;

    const TemplateTags tags(m_context, recipient.employeeNumber, m_operator);
    const TagExpander expander([&tags](const QString& name) { return tags.PpEmailSubjectHTMLTag(name); });
    // expandLines appends CR LF after the single line; stripping codes 30 and below removes it
    // along with any other control characters.
    return StripControlChars(expander.expandLines({text}));
}

QString MessageComposer::payslipBody(const Recipient& recipient, const QStringList& vMsg) const
{
    if (vMsg.isEmpty())
        return DefaultTexts::payslipBody(recipient.name);
    // Not const, because the message handler may look up and cache the employee record.
    TemplateTags tags(m_context, recipient.employeeNumber, m_operator);
    const TagExpander expander([&tags](const QString& name) { return tags.PpEmailMessageHTMLTag(name); });
    return expander.expandLines(vMsg);
}

MessageComposer::PasswordNotice MessageComposer::passwordNotice(const Recipient& recipient,
                                                                const QStringList& vMsg_Password) const
{
    TemplateTags tags(m_context, recipient.employeeNumber, m_operator);
    const TagExpander expander([&tags](const QString& name) { return tags.PpEmailMessageHTMLTag(name); });
    const QString expanded = expander.expandLines(vMsg_Password);

    // Read before the branch, so a missing employee record raises QuorvelError on either path.
    const data::Record& employee = tags.employee();
    const QString name = employee.asString(QStringLiteral("EMP_NAME"));
    // Expanded text goes into the notice file, and the cover letter becomes the body.
    if (!expanded.isEmpty())
        return {expanded, TagExpander::joinLines(DefaultTexts::coverLetter(name))};
    const QString password = employee.asString(QStringLiteral("E_PASS"));
    return {TagExpander::joinLines(DefaultTexts::fallbackNotice(name, password)), QString()};
}

} // namespace quorvel::dispatch
