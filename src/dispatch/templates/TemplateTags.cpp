#include "dispatch/templates/TemplateTags.h"

#include "common/QuorvelError.h"
#include "dispatch/documents/KeepAlphaNumeric.h"

#include <QStringList>

namespace quorvel::dispatch {

namespace {

bool is(const QString& tagName, const char* name)
{
    return tagName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The columns the dispatch window's employee table offers to templates; the table has more, but a tag
// naming one of those has always been an invalid field name.
bool isOfferedColumn(const QString& tagName)
{
    static const QStringList columns = {QStringLiteral("EMP_NO"),      QStringLiteral("EMP_NAME"),
                                        QStringLiteral("EMAIL_AC_NO"), QStringLiteral("DEPARTMENT_CODE"),
                                        QStringLiteral("E_PASS"),      QStringLiteral("LAST_PAYMENT_DATE"),
                                        QStringLiteral("NEW_IC"),      QStringLiteral("MESSAGE1")};
    return columns.contains(tagName, Qt::CaseInsensitive);
}

} // namespace

TemplateTags::TemplateTags(const TemplateContext& context, QString employeeNumber, Operator& op)
    : m_context(context), m_employeeNumber(std::move(employeeNumber)), m_operator(op)
{
}

std::optional<QString> TemplateTags::runValue(const QString& tagName) const
{
    if (is(tagName, "YEAR"))
        return m_context.period.mid(0, 4);
    if (is(tagName, "M"))
        return m_context.period.mid(4, 2);
    if (is(tagName, "C"))
        return m_context.cycle;
    if (is(tagName, "COM"))
        return m_context.companyName;
    return std::nullopt;
}

QString TemplateTags::PpEmailMessageHTMLTag(const QString& tagName)
{
    if (const std::optional<QString> value = runValue(tagName))
        return *value;
    // Exactly upper case only: <#e_pass> still reads the employee table in an e-leave run, as templates
    // written for that behaviour expect.
    if (m_context.isELeave && tagName == QLatin1String("E_PASS"))
        return internetPassword();

    const data::Record& record = employee();
    if (!isOfferedColumn(tagName) || !record.hasField(tagName)) {
        m_operator.inform(QStringLiteral("Invalid Field Name: ") + tagName);
        return {};
    }
    return record.asString(tagName);
}

QString TemplateTags::PpEmailSubjectHTMLTag(const QString& tagName) const
{
    if (is(tagName, "EMP"))
        return KeepAlphaNumeric(m_employeeNumber);
    return runValue(tagName).value_or(QString());
}

const data::Record& TemplateTags::employee()
{
    if (!m_employee) {
        std::optional<data::Record> found;
        if (m_context.findEmployee)
            found = m_context.findEmployee(m_employeeNumber);
        if (!found)
            throw QuorvelError(QStringLiteral("Error #1002. Unable to locate Employee#") + m_employeeNumber);
        m_employee = std::move(found);
    }
    return *m_employee;
}

QString TemplateTags::internetPassword()
{
    std::optional<data::Record> row;
    if (m_context.findInternetPassword)
        row = m_context.findInternetPassword(m_employeeNumber);
    if (!row) {
        // The text names the employee table's record, which the run has already matched to the row.
        QString number = m_employeeNumber;
        if (m_context.findEmployee) {
            if (const std::optional<data::Record> record = m_context.findEmployee(m_employeeNumber))
                number = record->asString(QStringLiteral("EMP_NO"));
        }
        throw QuorvelError(QStringLiteral("Unable to locate Password!. Employee# ") + number);
    }
    return row->asString(QStringLiteral("PASSWORD"));
}

} // namespace quorvel::dispatch
