#pragma once

#include "data/DatabaseCreator.h"

#include <QString>
#include <functional>
#include <optional>

namespace quorvel {

namespace data {
class DatabaseEngine;
}

// Creates a complete demo or test installation: the start-up file, the master list, a settings folder
// and two companies full of fictional but consistent payroll data.
class DemoInstaller {
public:
    struct Options {
        QString folder;
        int employees = 40;
        // Company data on a PostgreSQL server instead of encrypted files.
        std::optional<data::DatabaseCreator::Server> server;
        QString databasePrefix = QStringLiteral("quorvel_demo");
    };

    struct Company {
        QString code;
        QString name;
        int employees;
        bool withPayslipDocuments;
    };

    explicit DemoInstaller(Options options);

    // Reports progress as (rows written, rows to write).
    void setProgressHandler(std::function<void(qint64, qint64)> handler) { m_progress = std::move(handler); }

    void install();

    QList<Company> companies() const;
    static QString mainCompanyCode() { return QStringLiteral("DEMO"); }
    static QString secondCompanyCode() { return QStringLiteral("NOPDF"); }

private:
    void writeStartupFile() const;
    void writeMasterList() const;
    void writeCompany(const Company& company);
    std::unique_ptr<data::DatabaseEngine> createCompanyDatabase(const Company& company) const;
    void fillCompany(data::DatabaseEngine& engine, const Company& company);

    Options m_options;
    std::function<void(qint64, qint64)> m_progress;
    qint64 m_written = 0;
    qint64 m_total = 0;
};

} // namespace quorvel
