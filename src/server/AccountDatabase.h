#pragma once
#include <memory>
#include <string>

#include "server/AccountStore.h"

namespace server {

struct StorageOptions {
    std::string sqlite_synchronous = "NORMAL";
    int busy_timeout_ms = 5000;
};

// The account database that every connection of the process shares.
class AccountDatabase {
public:
    virtual ~AccountDatabase() = default;

    // A new connection; each event loop holds its own.
    virtual std::unique_ptr<AccountStore> Connect() = 0;

    // "sqlite", "postgresql" or "memory".
    virtual std::string Kind() const = 0;

    // Opens "sqlite:PATH", "postgresql://…" (or "postgres://…") or "memory:",
    // and brings the schema up to date. Throws StorageError.
    static std::unique_ptr<AccountDatabase> Open(const std::string& url, const StorageOptions& options);
};

}  // namespace server
