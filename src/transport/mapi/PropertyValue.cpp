/*
 * Builds typed property values through one factory that sets the tag and places the value in the
 * variant. Its readers return an empty value when the stored type does not match.
 */
#include "transport/mapi/PropertyValue.h"

namespace quorvel::transport::mapi {

// The values are put in place rather than converted into the variant: GCC's flow analysis otherwise
// warns (falsely) about the variant's unused alternatives in optimised sanitizer builds.
template <typename T> PropertyValue PropertyValue::make(PropertyTag tag, const T& value)
{
    PropertyValue result;
    result.m_tag = tag;
    result.m_value.emplace<T>(value);
    return result;
}

PropertyValue PropertyValue::error(PropertyTag requested, HResult code)
{
    // Keeps the requested id under type PT_ERROR: asked for 0x0037001F, it gives 0x0037000A, with
    // the code held in the qint32 alternative.
    return make<qint32>(changeType(requested, PT_ERROR), code);
}

PropertyValue PropertyValue::boolean(PropertyTag tag, bool value)
{
    return make(tag, value);
}

PropertyValue PropertyValue::integer(PropertyTag tag, qint32 value)
{
    return make(tag, value);
}

PropertyValue PropertyValue::time(PropertyTag tag, const QDateTime& utc)
{
    // Converted to UTC on the way in, which is what toDateTime() promises.
    return make(tag, utc.toUTC());
}

PropertyValue PropertyValue::string(PropertyTag tag, const QString& value)
{
    return make(tag, value);
}

PropertyValue PropertyValue::binary(PropertyTag tag, const QByteArray& value)
{
    return make(tag, value);
}

HResult PropertyValue::errorCode() const
{
    // Both checks are needed. An integer property also holds a qint32, and a default-constructed
    // value is of error type but holds no qint32, so it reports S_OK.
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
    // An error value stores its code as a qint32 too, so without this check a gap would read as
    // that code rather than 0.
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
