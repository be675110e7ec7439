#pragma once

#include <QString>

namespace quorvel::data {

// The company's dictionary file "<code>.ADD": a small ini file naming the PostgreSQL database that
// holds the company's tables.
//   [database]
//   host=db.example.com
//   port=5432
//   dbname=payroll_acme
//   sslmode=verify-full     (optional)
struct DictionaryFile {
    QString host;
    QString port;
    QString dbname;
    QString sslmode;

    // Reads and checks the file; a missing file or key raises DbError naming the file.
    static DictionaryFile read(const QString& path);
};

} // namespace quorvel::data
