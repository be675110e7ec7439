#pragma once

namespace quorvel::data {

enum class EngineKind {
    Sqlite,   // an embedded SQLCipher database file (directory mode and the master list)
    Postgres, // a PostgreSQL server behind a dictionary file
};

} // namespace quorvel::data
