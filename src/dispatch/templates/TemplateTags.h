#pragma once

#include "common/Operator.h"
#include "dispatch/templates/TemplateContext.h"

#include <QString>
#include <optional>

namespace quorvel::dispatch {

// The answers to the template tags for one employee: `PpEmailMessageHTMLTag` for bodies and password
// notices, `PpEmailSubjectHTMLTag` for subjects. Made afresh for each employee; the employee record is
// looked up once, at the first tag that needs it.
class TemplateTags {
public:
    // The context and the operator must outlive the object.
    TemplateTags(const TemplateContext& context, QString employeeNumber, Operator& op);

    // YEAR, M, C and COM (any case), E_PASS (exactly so) from INTPASS.ADT in e-leave runs, otherwise the
    // employee's column of that name. A name that is no column of the employee table is reported to the
    // operator ("Invalid Field Name: <name>") and answered with nothing.
    // Raises QuorvelError when the employee record or, in e-leave runs, the INTPASS row is missing.
    QString PpEmailMessageHTMLTag(const QString& tagName);

    // EMP, YEAR, M, C and COM, any case; every other name gives nothing, silently.
    QString PpEmailSubjectHTMLTag(const QString& tagName) const;

    // The employee's record; raises "Error #1002. Unable to locate Employee#<number>" when there is none.
    const data::Record& employee();

private:
    std::optional<QString> runValue(const QString& tagName) const;
    QString internetPassword();

    const TemplateContext& m_context;
    QString m_employeeNumber;
    Operator& m_operator;
    std::optional<data::Record> m_employee;
};

} // namespace quorvel::dispatch
