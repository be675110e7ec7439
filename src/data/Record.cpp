/*
 * Holds one row as two parallel lists, field names and values, and reads a named value as text,
 * integer, number, boolean, date or bytes. Each typed reader finds the field's position by a
 * case-insensitive scan, fetches the value and passes it to the matching static conversion. That
 * conversion handles the variant's own type directly when it can, and otherwise parses the text
 * that toText makes of it, throwing DbError with the text and field name when parsing fails.
 */
#include "data/Record.h"

#include "data/DbError.h"

namespace quorvel::data {

Record::Record(QStringList names, QList<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values))
{
    // The lists must stay the same length, since requireIndex returns a position in m_names that
    // is then used to index m_values.
    Q_ASSERT(m_names.size() == m_values.size());
}

int Record::indexOf(const QString& name) const
{
    // The first match wins, so of two names differing only in case the later one can never be
    // reached.
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Record::requireIndex(const QString& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw DbError(QStringLiteral("Column not found: %1").arg(name));
    return index;
}

const QVariant& Record::value(const QString& name) const
{
    // The reference points into m_values, so a later setValue on the same field changes what it
    // shows.
    return m_values[requireIndex(name)];
}

bool Record::isNull(const QString& name) const
{
    return value(name).isNull();
}

QString Record::asString(const QString& name) const
{
    return toText(value(name));
}

qint64 Record::asInteger(const QString& name) const
{
    return toInteger(value(name), name);
}

double Record::asNumber(const QString& name) const
{
    return toNumber(value(name), name);
}

bool Record::asBoolean(const QString& name) const
{
    return toBoolean(value(name));
}

QDate Record::asDate(const QString& name) const
{
    return toDate(value(name), name);
}

QByteArray Record::asBytes(const QString& name) const
{
    const QVariant& v = value(name);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Other types go through their text, so a date of 5 March 2024 gives the bytes of
    // "05/03/2024".
    return toText(v).toUtf8();
}

void Record::setValue(const QString& name, const QVariant& value)
{
    // Only an existing field can be set; an unknown name throws rather than adding a field.
    m_values[requireIndex(name)] = value;
}

QString Record::toText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Fifteen significant digits keep 0.1 as "0.1" instead of showing binary rounding noise.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

qint64 Record::toInteger(const QVariant& value, const QString& field)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        // qRound64 rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
        return qRound64(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        break;
    }
    // Text is trimmed first, so " 42 " reads as 42, while "4.5", or a date's text, is not an
    // integer and throws.
    const QString text = toText(value).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid integer value for field %2").arg(text, field));
    return n;
}

double Record::toNumber(const QVariant& value, const QString& field)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        break;
    }
    const QString text = toText(value).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (!ok)
        throw DbError(
            QStringLiteral("'%1' is not a valid floating point value for field %2").arg(text, field));
    return n;
}

bool Record::toBoolean(const QVariant& value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        // Any nonzero number is true, 0.5 included.
        return value.toDouble() != 0;
    default:
        break;
    }
    // Only T, TRUE, Y and 1 count, in any case; every other text, such as "yes" or "N", reads
    // false without throwing.
    const QString text = toText(value).trimmed().toUpper();
    return text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("Y") ||
           text == QLatin1String("1");
}

QDate Record::toDate(const QVariant& value, const QString& field)
{
    if (value.isNull())
        return zeroDate();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value.toDate() : zeroDate();
    const QString text = toText(value).trimmed();
    if (text.isEmpty())
        return zeroDate();
    // ISO is tried on the first ten characters, so "2024-03-05T10:00" reads as 5 March 2024; the
    // dd/MM/yyyy form that toText writes is tried next, so a date that went through toText reads
    // back.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw DbError(QStringLiteral("'%1' is not a valid date for field %2").arg(text, field));
    return date;
}

} // namespace quorvel::data
