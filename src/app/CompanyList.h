#pragma once

#include <QList>
#include <QString>

namespace quorvel {

namespace data {
class Connection;
}

// The companies of the installation's master list, in code order, with their staff total.
class CompanyList {
public:
    struct Company {
        QString code;
        QString name;
        qint64 staff = 0;
    };

    // Reads "MCOMPANY.ADT" on a connected master connection.
    static CompanyList read(data::Connection& master);

    const QList<Company>& companies() const { return m_companies; }
    qint64 totalStaff() const { return m_totalStaff; }

private:
    QList<Company> m_companies;
    qint64 m_totalStaff = 0;
};

} // namespace quorvel
