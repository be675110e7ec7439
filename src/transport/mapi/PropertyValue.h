#pragma once

#include "transport/mapi/MapiCodes.h"
#include "transport/mapi/PropertyTags.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>

namespace quorvel::transport::mapi {

// One property: its tag and a value of the tag's type. A property that an object does not have comes
// back as an error value (type PT_ERROR, value MAPI_E_NOT_FOUND), as a mail store answers a request for
// several properties at once; "the tag came back unchanged" is how a caller tells a value from a gap.
class PropertyValue {
public:
    PropertyValue() = default;

    static PropertyValue error(PropertyTag requested, HResult code = MAPI_E_NOT_FOUND);
    static PropertyValue boolean(PropertyTag tag, bool value);
    static PropertyValue integer(PropertyTag tag, qint32 value);
    static PropertyValue time(PropertyTag tag, const QDateTime& utc);
    static PropertyValue string(PropertyTag tag, const QString& value); // PT_UNICODE or PT_STRING8 tags
    static PropertyValue binary(PropertyTag tag, const QByteArray& value);

    PropertyTag tag() const { return m_tag; }
    bool isError() const { return propertyType(m_tag) == PT_ERROR; }
    HResult errorCode() const;

    bool toBool() const;
    qint32 toInt() const;
    QDateTime toDateTime() const; // UTC
    QString toString() const;
    QByteArray toBinary() const;

    bool operator==(const PropertyValue&) const = default;

private:
    using Value = std::variant<std::monostate, bool, qint32, QDateTime, QString, QByteArray>;
    template <typename T> static PropertyValue make(PropertyTag tag, const T& value);

    PropertyTag m_tag = changeType(0, PT_ERROR);
    Value m_value;
};

} // namespace quorvel::transport::mapi
