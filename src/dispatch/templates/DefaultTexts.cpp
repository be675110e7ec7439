/*
 * Supplies the built-in subjects, notice templates and letters used when the office has none of
 * its own. passwordNotice and eLeaveNotice return templates that keep their <#...> tags as
 * written, for the tag expander to replace per employee. coverLetter, fallbackNotice and
 * payslipBody instead take the name, and the password where needed, directly and come back ready
 * to send. The two letters share the disclaimer paragraphs and the greeting helper.
 */
#include "dispatch/templates/DefaultTexts.h"

namespace quorvel::dispatch {

namespace {

// Shared by coverLetter and fallbackNotice, where it follows the "PRIVILEGE NOTICE AND
// DISCLAIMER:" heading together with kDisclaimerAction.
const QString kDisclaimer = QStringLiteral(
    "Privileged/Confidential Information may be contained in this message. If you are not the addressee "
    "indicated in this message (or responsible for delivery of the message to such person), you may not "
    "copy or deliver this message to anyone.");
const QString kDisclaimerAction = QStringLiteral(
    "In such case, you should destroy this message and kindly notify the sender by reply email.");

// "Dear " plus the name and a comma; an empty name gives "Dear ,".
QString dear(const QString& employeeName)
{
    return QStringLiteral("Dear ") + employeeName + u',';
}

} // namespace

QString DefaultTexts::payslipSubject()
{
    return QStringLiteral("Quorvel");
}

QString DefaultTexts::passwordSubject()
{
    return QStringLiteral("Pay Advice Password");
}

QString DefaultTexts::eLeavePasswordSubject()
{
    return QStringLiteral("HR E-Self Service (ESS)");
}

// Only the middle lines differ: the e-leave variant adds the user id line and says "logon", while
// both share the same closing lines. Empty QStrings become blank lines once the lines are joined.
QStringList DefaultTexts::passwordNotice(bool isELeave)
{
    QStringList lines = {QStringLiteral("Dear <#EMP_NAME>,"), QString()};
    if (isELeave) {
        lines << QStringLiteral("Your User id is : <#EMP_NO>")
              << QStringLiteral("Your password to logon is: <#E_PASS>");
    } else {
        lines << QStringLiteral("Your password to view e-mail payslip is: <#E_PASS>");
    }
    lines << QString()
          << QStringLiteral("Please destroy this e-mail once you have read and memorized the password.")
          << QString() << QString() << QStringLiteral("Thank you.") << QString() << QStringLiteral("Regards,")
          << QString() << QStringLiteral("Administrator");
    return lines;
}

// hrPortal is inserted verbatim between angle brackets; since the character after "<" is not "#"
// (unless hrPortal itself starts with one), the tag expander copies it as ordinary text.
QStringList DefaultTexts::eLeaveNotice(const QString& hrPortal)
{
    return {
        QStringLiteral("Dear <#EMP_NAME>,"),
        QString(),
        QStringLiteral("Your User id is: <#EMP_NO>"),
        QStringLiteral("Your password to login is: <#E_PASS>"),
        QString(),
        QString(),
        QStringLiteral("Please go to <") + hrPortal + QStringLiteral("> to login to the system"),
        QStringLiteral("Upon login, change your password immediately by going to E-Leave > Change password"),
        QString(),
        QStringLiteral("Thank you."),
        QString(),
        QStringLiteral("Regards,"),
        QString(),
        QStringLiteral("Administrator")};
}

// The password is not in this letter; it travels in the attached notice, so only the name is
// needed.
QStringList DefaultTexts::coverLetter(const QString& employeeName)
{
    return {dear(employeeName),
            QString(),
            QStringLiteral("We have enclosed your password in the attachment."),
            QString(),
            QStringLiteral("You are advised to delete this email upon receiving and to keep your password as "
                           "safely as possible."),
            QString(),
            QString(),
            QStringLiteral("PRIVILEGE NOTICE AND DISCLAIMER:"),
            kDisclaimer,
            kDisclaimerAction};
}

// The password is written straight into the text, with no tag expansion, since this stands in for
// a template that yielded nothing.
QStringList DefaultTexts::fallbackNotice(const QString& employeeName, const QString& password)
{
    return {dear(employeeName),
            QString(),
            QStringLiteral("Your password to view payslip is: ") + password,
            QString(),
            QStringLiteral(
                "We encourage you destroy this email upon you read and keep your password as safety as "
                "possible."),
            QString(),
            QString(),
            QStringLiteral("PRIVILEGE NOTICE AND DISCLAIMER:"),
            kDisclaimer,
            kDisclaimerAction};
}

// Each tabCr is "\t\r", so the result reads "Dear Ann,\t\r\t\rPlease find…", with a doubled
// separator where a blank line is meant.
QString DefaultTexts::payslipBody(const QString& employeeName)
{
    const QString tabCr = QStringLiteral("\t\r");
    return dear(employeeName) + tabCr + tabCr + QStringLiteral("Please find your payslip as per attached.") +
           tabCr + QStringLiteral("Double click the file to open it for viewing.") + tabCr + tabCr +
           QStringLiteral("Regards") + tabCr + QStringLiteral("Administrator");
}

} // namespace quorvel::dispatch
