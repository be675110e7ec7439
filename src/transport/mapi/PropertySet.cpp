/*
 * Keeps a set's values in a list searched front to back by full tag, so a tag that is set again
 * stays at its first position.
 */
#include "transport/mapi/PropertySet.h"

namespace quorvel::transport::mapi {

void PropertySet::set(const PropertyValue& value)
{
    for (PropertyValue& existing : m_values) {
        if (existing.tag() == value.tag()) {
            existing = value;
            return;
        }
    }
    m_values.append(value);
}

void PropertySet::remove(PropertyTag tag)
{
    m_values.removeIf([tag](const PropertyValue& value) { return value.tag() == tag; });
}

bool PropertySet::has(PropertyTag tag) const
{
    for (const PropertyValue& value : m_values)
        if (value.tag() == tag)
            return true;
    return false;
}

PropertyValue PropertySet::get(PropertyTag tag) const
{
    for (const PropertyValue& value : m_values)
        if (value.tag() == tag)
            return value;
    return PropertyValue::error(tag);
}

QList<PropertyValue> PropertySet::get(const QList<PropertyTag>& tags) const
{
    QList<PropertyValue> found;
    found.reserve(tags.size());
    // Each tag is a separate linear lookup, so n tags against m values cost n times m comparisons.
    for (PropertyTag tag : tags)
        found.append(get(tag));
    return found;
}

} // namespace quorvel::transport::mapi
