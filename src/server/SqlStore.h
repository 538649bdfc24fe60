#pragma once
#include <memory>
#include <mutex>

#include "server/AccountStore.h"
#include "server/SqlAccountTx.h"
#include "server/SqlConnection.h"

namespace server {

// An AccountStore over SQL connections: each Run is one transaction, run
// again when it lost a race. Reads use the store's own connection. Writes do
// too, unless a writer is shared: then they take turns on it, which keeps
// SQLite's one writer with a warm cache and a queue instead of a busy file.
class SqlStore : public AccountStore {
public:
    explicit SqlStore(std::unique_ptr<SqlConnection> db, SqlConnection* shared_writer = nullptr,
                      std::mutex* writer_lock = nullptr)
        : db_(std::move(db)), writer_(shared_writer), writer_lock_(writer_lock) {}
    void Run(Mode mode, const std::function<bool(AccountTx&)>& body) override;
    bool Healthy() override;
    bool BeginGroup() override;
    void CommitGroup() override;
    void RollbackGroup() override;
    bool GroupBroken() override;
    bool GroupUndone() override;
    bool BeginReads() override;
    void EndReads() override;

private:
    void RunOn(SqlConnection& db, Mode mode, const std::function<bool(AccountTx&)>& body);
    void RunInGroup(const std::function<bool(AccountTx&)>& body);
    void RunInReads(const std::function<bool(AccountTx&)>& body);
    bool in_group_ = false;
    bool group_failed_ = false;  // a request of the group failed (PostgreSQL)
    bool in_reads_ = false;
    // The account a request of the group locked, for the next (PostgreSQL).
    std::optional<SqlLockedAccount> group_locked_;

    std::unique_ptr<SqlConnection> db_;
    SqlConnection* writer_;
    std::mutex* writer_lock_;
};

}  // namespace server
