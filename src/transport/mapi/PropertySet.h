#pragma once

#include "transport/mapi/PropertyValue.h"

#include <QList>

namespace quorvel::transport::mapi {

// The properties of one object (message, attachment, recipient, folder, store), in the order they were
// set. Setting a tag again replaces its value; the type of the tag is part of the key, so PR_BODY and
// PR_BODY_W are two properties.
class PropertySet {
public:
    void set(const PropertyValue& value);
    void remove(PropertyTag tag);
    bool has(PropertyTag tag) const;
    // The value of tag, or an error value (MAPI_E_NOT_FOUND) when the object does not have it.
    PropertyValue get(PropertyTag tag) const;
    // Several at once, in the order asked; gaps come back as error values.
    QList<PropertyValue> get(const QList<PropertyTag>& tags) const;
    const QList<PropertyValue>& values() const { return m_values; }
    bool isEmpty() const { return m_values.isEmpty(); }

    // Shorthands for the common reads; a missing property gives the empty value.
    QString string(PropertyTag tag) const { return get(tag).toString(); }
    qint32 integer(PropertyTag tag) const { return get(tag).toInt(); }
    bool boolean(PropertyTag tag) const { return get(tag).toBool(); }
    QByteArray binary(PropertyTag tag) const { return get(tag).toBinary(); }
    QDateTime time(PropertyTag tag) const { return get(tag).toDateTime(); }

    bool operator==(const PropertySet&) const = default;

private:
    QList<PropertyValue> m_values;
};

} // namespace quorvel::transport::mapi
