#pragma once

#include <QDate>
#include <QStringList>
#include <QVariant>

namespace quorvel::data {

// One row's fields by name. Field names are case-insensitive; reading a field the row does not have
// raises DbError naming it. Conversions follow the payroll client: an empty date reads as the zero
// date 30 December 1899, an empty number as 0, a date as text "dd/MM/yyyy".
class Record {
public:
    Record() = default;
    Record(QStringList names, QList<QVariant> values);

    static QDate zeroDate() { return QDate(1899, 12, 30); }

    bool isEmpty() const { return m_names.isEmpty(); }
    const QStringList& fieldNames() const { return m_names; }
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    int indexOf(const QString& name) const;

    const QVariant& value(const QString& name) const;
    bool isNull(const QString& name) const;
    QString asString(const QString& name) const;
    qint64 asInteger(const QString& name) const;
    double asNumber(const QString& name) const;
    bool asBoolean(const QString& name) const;
    QDate asDate(const QString& name) const;
    QByteArray asBytes(const QString& name) const;

    void setValue(const QString& name, const QVariant& value);
    const QList<QVariant>& values() const { return m_values; }

    // The conversions on their own, for values that do not sit in a record.
    static QString toText(const QVariant& value);
    static qint64 toInteger(const QVariant& value, const QString& field = {});
    static double toNumber(const QVariant& value, const QString& field = {});
    static bool toBoolean(const QVariant& value);
    static QDate toDate(const QVariant& value, const QString& field = {});

private:
    int requireIndex(const QString& name) const;

    QStringList m_names;
    QList<QVariant> m_values;
};

} // namespace quorvel::data
