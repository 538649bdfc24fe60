#pragma once
#include <stdexcept>
#include <string>

namespace server {

// A failure of the database. `retryable` marks a transaction that lost a
// race (busy, serialization, deadlock) and may simply run again.
class StorageError : public std::runtime_error {
public:
    StorageError(const std::string& what, bool retryable) : std::runtime_error(what), retryable_(retryable) {}
    bool Retryable() const { return retryable_; }

private:
    bool retryable_;
};

}  // namespace server
