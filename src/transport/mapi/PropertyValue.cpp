#include "PropertyValue.h"

namespace quorvel::transport::mapi {

PropertyValue PropertyValue::error(PropertyTag requested, HResult code)
{
    return {changeType(requested, PT_ERROR), code};
}

PropertyValue PropertyValue::boolean(PropertyTag tag, bool value)
{
    return {tag, value};
}

PropertyValue PropertyValue::integer(PropertyTag tag, qint32 value)
{
    return {tag, value};
}

PropertyValue PropertyValue::time(PropertyTag tag, const QDateTime& utc)
{
    return {tag, utc.toUTC()};
}

PropertyValue PropertyValue::string(PropertyTag tag, const QString& value)
{
    return {tag, value};
}

PropertyValue PropertyValue::binary(PropertyTag tag, const QByteArray& value)
{
    return {tag, value};
}

HResult PropertyValue::errorCode() const
{
    if (const auto* code = std::get_if<qint32>(&m_value); code && isError())
        return *code;
    return S_OK;
}

bool PropertyValue::toBool() const
{
    if (const auto* value = std::get_if<bool>(&m_value))
        return *value;
    return false;
}

qint32 PropertyValue::toInt() const
{
    if (isError())
        return 0;
    if (const auto* value = std::get_if<qint32>(&m_value))
        return *value;
    return 0;
}

QDateTime PropertyValue::toDateTime() const
{
    if (const auto* value = std::get_if<QDateTime>(&m_value))
        return *value;
    return {};
}

QString PropertyValue::toString() const
{
    if (const auto* value = std::get_if<QString>(&m_value))
        return *value;
    return {};
}

QByteArray PropertyValue::toBinary() const
{
    if (const auto* value = std::get_if<QByteArray>(&m_value))
        return *value;
    return {};
}

} // namespace quorvel::transport::mapi
