/*
 * Builds a demo installation through DemoSite, connects its DEMO company with a Connection and
 * gives tests direct access to rows of the EMPLOYEE table. The constructor needs the site
 * installed before it reads the table password and connects. The member order provides this:
 * m_site is declared, and so built, before the connection, and the connection is destroyed before
 * the site folder is removed.
 */
#pragma once

#include "app/Installation.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "support/DemoSite.h"

#include <QMap>

namespace quorvel::test {

// The demo company DEMO of a fresh demo installation, connected the way the program connects it.
class DemoCompany {
public:
    struct Passwords {
        QString ePass;
        QString message1;
        // Defaulted equality lets tests compare Passwords values, and maps of them, with ==.
        friend bool operator==(const Passwords&, const Passwords&) = default;
    };

    explicit DemoCompany(bool onServer = false, int employees = 40) : m_site(onServer, employees)
    {
        m_tablePassword = m_site.installation().settings().tablePassword;
        m_site.connectCompany(m_connection);
    }

    data::Connection& connection() { return m_connection; }
    const QString& tablePassword() const { return m_tablePassword; }

    // E_PASS and MESSAGE1 of every employee, read straight from the table.
    QMap<QString, Passwords> passwords()
    {
        QMap<QString, Passwords> found;
        data::Table table(m_connection, QStringLiteral("EMPLOYEE"));
        table.open();
        // One entry per EMP_NO; QMap keeps them sorted by the number's text, and a repeated number
        // would keep only its last row.
        for (table.first(); !table.eof(); table.next())
            found.insert(
                table.asString(QStringLiteral("EMP_NO")),
                {table.asString(QStringLiteral("E_PASS")), table.asString(QStringLiteral("MESSAGE1"))});
        return found;
    }

    void setField(const QString& empNo, const QString& field, const QString& value)
    {
        data::Table table(m_connection, QStringLiteral("EMPLOYEE"));
        // The index is set before open so that findKey looks the employee up by EMP_NO.
        table.setIndexFieldNames(QStringLiteral("EMP_NO"));
        table.open();
        if (!table.findKey({empNo}))
            throw QuorvelError(QStringLiteral("No demo employee ") + empNo);
        table.edit();
        table.setValue(field, value);
        table.post();
    }

    QString field(const QString& empNo, const QString& field)
    {
        data::Table table(m_connection, QStringLiteral("EMPLOYEE"));
        table.setIndexFieldNames(QStringLiteral("EMP_NO"));
        table.open();
        if (!table.findKey({empNo}))
            throw QuorvelError(QStringLiteral("No demo employee ") + empNo);
        return table.asString(field);
    }

private:
    DemoSite m_site;
    data::Connection m_connection;
    QString m_tablePassword;
};

} // namespace quorvel::test
