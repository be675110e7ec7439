#include "passwords/PasswordReset.h"

#include "common/Operator.h"
#include "common/PdfPasswordEncoding.h"
#include "common/QuorvelError.h"
#include "data/Table.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordGenerator.h"

#include <QMap>
#include <algorithm>

namespace quorvel::passwords {

namespace {

// Why an identity card number cannot become the payslip password, or empty when it can. The password
// must open the employee's payslip PDF, so a number that the field or the PDF protection cannot hold is
// refused rather than stored cut or unusable.
QString unusableIdentityCard(const QString& identityCard)
{
    if (identityCard.trimmed().isEmpty())
        return QStringLiteral("is empty, which would leave the payslip without a password");
    if (identityCard.size() > EmployeePasswordTable::passwordWidth)
        // Cutting the number would leave a password the employee cannot guess.
        return QStringLiteral("has %1 characters, more than the %2 a payslip password can hold")
            .arg(identityCard.size())
            .arg(EmployeePasswordTable::passwordWidth);
    if (const QString character = PdfPasswordEncoding::characterItCannotCarry(identityCard);
        !character.isEmpty())
        // Full-width digits, for example, look like the number but cannot protect a PDF.
        return QStringLiteral("holds the character %1, which a payslip password cannot carry").arg(character);
    return {};
}

} // namespace

PasswordReset::PasswordReset(EmployeePasswordTable& employees, Operator& op, qsizetype batchSize)
    : m_employees(employees), m_operator(op), m_batchSize(std::max<qsizetype>(1, batchSize))
{
}

QStringList PasswordReset::reset(const QStringList& selection, const ResetChoice& choice,
                                 const Progress& progress)
{
    const QString ePass = QStringLiteral("E_PASS");
    QStringList written;
    for (qsizetype from = 0; from < selection.size(); from += m_batchSize) {
        const QStringList batch = selection.mid(from, m_batchSize);
        // A batch that fails goes again one employee at a time, so a refusal is noted, not told, until the
        // batch is written: the operator hears of each refused employee once.
        QMap<QString, QString> refusals;
        const auto tellRefusals = [&] {
            for (const QString& empNo : batch)
                if (const auto why = refusals.constFind(empNo.trimmed()); why != refusals.cend())
                    m_operator.warn(*why);
        };
        try {
            m_employees.updateBatch(batch, [&](data::Table& employee) {
                const QString empNo = employee.asString(QStringLiteral("EMP_NO")).trimmed();
                refusals.remove(empNo);
                if (choice.toIdentityCard) {
                    const QString identityCard = employee.asString(QStringLiteral("NEW_IC"));
                    if (const QString why = unusableIdentityCard(identityCard); !why.isEmpty()) {
                        refusals.insert(
                            empNo, QStringLiteral("The identity card number of employee %1 %2. The password "
                                                  "of this employee was not reset.")
                                       .arg(EmployeePasswordTable::nameOf(employee), why));
                        return false;
                    }
                    employee.setValue(ePass, identityCard);
                } else if (choice.toGenerated) {
                    employee.setValue(ePass, GeneratePassword());
                }
                if (choice.intoMessage1)
                    employee.setValue(QStringLiteral("MESSAGE1"), employee.asString(ePass));
                return true;
            });
        } catch (const QuorvelError&) {
            tellRefusals();
            throw;
        }
        tellRefusals();
        for (const QString& empNo : batch)
            if (!refusals.contains(empNo.trimmed()))
                written << empNo;
        if (progress && !progress(from + batch.size(), selection.size()))
            break;
    }
    return written;
}

} // namespace quorvel::passwords
