#pragma once
#include "server/SqlConnection.h"

namespace server {

// The schema of the account database, as numbered steps. Each step runs
// once, in its own transaction with its record in schema_migrations; several
// servers starting at once on one PostgreSQL take turns on an advisory lock.
class Migrations {
public:
    static int Latest();
    // Brings the database up to the latest step. Throws StorageError, also
    // when the database is newer than this server.
    static void Apply(SqlConnection& db);
};

}  // namespace server
