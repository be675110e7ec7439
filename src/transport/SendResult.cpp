/*
 * Builds the operator's refusal line. The member form passes the result's own code and description
 * to the static form, which joins the pieces.
 */
#include "transport/SendResult.h"

namespace quorvel::transport {

QString SendResult::refusalText(const QString& address) const
{
    return refusalText(code, description, address);
}

QString SendResult::refusalText(long code, const QString& description, const QString& address)
{
    return QStringLiteral("Error #") + QString::number(code) + QStringLiteral(", ") + description +
           QStringLiteral(" Email# ") + address;
}

} // namespace quorvel::transport
