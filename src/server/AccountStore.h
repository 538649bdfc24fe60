#pragma once
#include <functional>

#include "server/AccountTx.h"
#include "server/StorageError.h"

namespace server {

// One connection to the account database, used by one thread at a time.
class AccountStore {
public:
    enum class Mode { Read, Write };

    virtual ~AccountStore() = default;

    // Runs `body` as one transaction: it commits when `body` returns true and
    // rolls back when it returns false or throws. A transaction that lost a
    // race with another is run again from the start, so `body` must only
    // work through the AccountTx. Throws StorageError when the database fails.
    // The change is durable once Run returns.
    virtual void Run(Mode mode, const std::function<bool(AccountTx&)>& body) = 0;

    // A cheap round trip to the database.
    virtual bool Healthy() = 0;

    // Group commit: after BeginGroup returns true, each Run is a savepoint
    // of one database transaction that CommitGroup commits (or RollbackGroup
    // drops), so many requests share one commit. False: the store has no
    // groups and every Run commits on its own. On PostgreSQL a request
    // that fails inside a group breaks it (GroupBroken): the group's
    // requests then run again on their own.
    virtual bool BeginGroup() { return false; }
    virtual void CommitGroup() {}
    virtual void RollbackGroup() {}
    // True when the database ended the group's transaction by itself (after
    // an I/O error, say): the rest of the group must not run.
    virtual bool GroupBroken() { return false; }
    // After CommitGroup threw: true when the database itself refused the
    // commit, so none of the group was kept. False when that is not known
    // (the connection was lost on the way).
    virtual bool GroupUndone() { return false; }

    // Many reads in one read transaction: after BeginReads returns true,
    // each Run of a read uses one transaction that EndReads ends, so a batch
    // of reads pays for one begin and one end. Each still sees every commit
    // made before the batch began. False: every Run is its own transaction.
    virtual bool BeginReads() { return false; }
    virtual void EndReads() {}
};

}  // namespace server
