/*
 * Installs a demo site into its own temporary folder, then locates the installation from the
 * site's ini file and connects companies of it.
 */
#include "DemoSite.h"

#include "TestEnvironment.h"
#include "app/DemoInstaller.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"

#include <QDir>
#include <QUuid>

namespace quorvel::test {

DemoSite::DemoSite(bool onServer, int employees) : m_onServer(onServer)
{
    // A temporary folder that could not be created throws before anything is installed.
    if (!m_dir.isValid())
        throw QuorvelError(QStringLiteral("Cannot create a temporary folder"));
    DemoInstaller::Options options;
    options.folder = QDir(m_dir.path()).filePath(QStringLiteral("site"));
    options.employees = employees;
    if (onServer) {
        const PostgresServer server = testPostgresServer();
        options.server =
            data::DatabaseCreator::Server{server.host, server.port, server.adminUser, server.adminPassword};
        // Id128 gives the UUID as 32 hex digits without braces or dashes; the first 12 after "qv_"
        // give each site its own database names on the shared server.
        options.databasePrefix = QStringLiteral("qv_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    DemoInstaller(options).install();
}

QString DemoSite::iniPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("site/VORTAN.ini"));
}

Installation DemoSite::installation() const
{
    // The installation is located afresh from the ini file on every call.
    return Installation::locate(QString(), iniPath());
}

void DemoSite::connectCompany(data::Connection& company, const QString& code) const
{
    const Installation site = installation();
    company.setPath(site.companyPath(code));
    company.setTablePassword(site.settings().tablePassword);
    // The dictionary login is set only when the connection reports a dictionary company.
    if (company.isDictionary())
        company.setLogin(site.settings().dictionaryUser, site.settings().dictionaryPassword);
    company.connect();
}

} // namespace quorvel::test
