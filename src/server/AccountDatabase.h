#pragma once
#include <memory>
#include <string>

#include "server/AccountStore.h"

namespace server {

struct StorageOptions {
    std::string sqlite_synchronous = "NORMAL";
    int busy_timeout_ms = 5000;
    int pg_connect_timeout_seconds = 5;
    int pg_statement_timeout_ms = 0;  // 0: the server's own
    int pg_answer_timeout_ms = 0;     // 0: wait as long as it takes
};

// The account database that every connection of the process shares.
class AccountDatabase {
public:
    virtual ~AccountDatabase() = default;

    // A new connection; each event loop holds its own.
    virtual std::unique_ptr<AccountStore> Connect() = 0;
    // True when the database takes one writer at a time (SQLite): the
    // storage pool then writes through one ConnectWriter() store with
    // group commit and reads on Connect() stores.
    virtual bool SingleWriter() const { return false; }
    virtual std::unique_ptr<AccountStore> ConnectWriter() { return Connect(); }

    // "sqlite", "postgresql" or "memory".
    virtual std::string Kind() const = 0;

    // Opens "sqlite:PATH", "postgresql://…" (or "postgres://…") or "memory:",
    // and brings the schema up to date. Throws StorageError.
    static std::unique_ptr<AccountDatabase> Open(const std::string& url, const StorageOptions& options);
};

}  // namespace server
