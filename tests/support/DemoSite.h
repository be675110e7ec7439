#pragma once

#include "app/Installation.h"

#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

namespace quorvel::data {
class Connection;
}

namespace quorvel::test {

// A fresh demo installation in a temporary folder, removed with the object. With onServer the company
// data sits on the PostgreSQL test server (the test needs the marker QUORVEL_NEEDS_POSTGRES).
class DemoSite {
public:
    explicit DemoSite(bool onServer = false, int employees = 40);

    QString folder() const { return m_dir.path(); }
    QString iniPath() const;
    Installation installation() const;
    bool onServer() const { return m_onServer; }

    // Connects to one company of the site the way the program does: the table password for files, the
    // dictionary login when the company sits on the server.
    void connectCompany(data::Connection& company, const QString& code = QStringLiteral("DEMO")) const;

private:
    QTemporaryDir m_dir;
    bool m_onServer;
};

} // namespace quorvel::test
