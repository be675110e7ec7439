#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// The texts the system falls back on when the office has not written its own, and the fixed letters
// that go with password notices.
class DefaultTexts {
public:
    static QString payslipSubject();        // "Quorvel"
    static QString passwordSubject();       // "Pay Advice Password"
    static QString eLeavePasswordSubject(); // "HR E-Self Service (ESS)"

    // The password notice template used until the office saves its own. Which one depends on the e-leave
    // flag at the moment it is loaded.
    static QStringList passwordNotice(bool isELeave);

    // The e-leave notice template, pointing the employee to the HR web portal at hrPortal.
    static QStringList eLeaveNotice(const QString& hrPortal);

    // The body of a password notice message whose notice came from a template.
    static QStringList coverLetter(const QString& employeeName);

    // The notice file's content when the notice template yields nothing.
    static QStringList fallbackNotice(const QString& employeeName, const QString& password);

    // The payslip message body when no body template is set. Its pieces are separated by tab and
    // carriage return, not CR LF: mail readers have always shown it that way.
    static QString payslipBody(const QString& employeeName);
};

} // namespace quorvel::dispatch
