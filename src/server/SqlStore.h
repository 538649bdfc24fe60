#pragma once
#include <memory>

#include "server/AccountStore.h"
#include "server/SqlConnection.h"

namespace server {

// An AccountStore over one SQL connection: each Run is one transaction,
// run again when it lost a race.
class SqlStore : public AccountStore {
public:
    explicit SqlStore(std::unique_ptr<SqlConnection> db) : db_(std::move(db)) {}
    void Run(Mode mode, const std::function<bool(AccountTx&)>& body) override;
    bool Healthy() override;

private:
    std::unique_ptr<SqlConnection> db_;
};

}  // namespace server
