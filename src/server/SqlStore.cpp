#include "server/SqlStore.h"

#include <chrono>
#include <thread>

#include "server/SqlAccountTx.h"

namespace server {

namespace {
const SqlStatement kPing{"SELECT 1"};
const SqlStatement kSavepoint{"SAVEPOINT request"};
const SqlStatement kRelease{"RELEASE request"};
const SqlStatement kUndo{"ROLLBACK TO request"};
constexpr int kAttempts = 8;
}  // namespace

void SqlStore::Run(Mode mode, const std::function<bool(AccountTx&)>& body) {
    if (in_group_) return RunInGroup(body);
    if (in_reads_ && mode == Mode::Read) return RunInReads(body);
    if (mode == Mode::Write && writer_) {
        std::lock_guard<std::mutex> lock(*writer_lock_);
        RunOn(*writer_, mode, body);
    } else {
        RunOn(*db_, mode, body);
    }
}

void SqlStore::RunOn(SqlConnection& db, Mode mode, const std::function<bool(AccountTx&)>& body) {
    for (int attempt = 1;; ++attempt) {
        try {
            db.Begin(mode);
            SqlAccountTx tx(db);
            bool commit;
            try {
                commit = body(tx);
            } catch (...) {
                db.Rollback();
                throw;
            }
            if (commit) db.Commit();
            else db.Rollback();
            return;
        } catch (const StorageError& e) {
            db.Rollback();
            if (!e.Retryable() || attempt == kAttempts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
        }
    }
}

// SQLite's one writer groups the writes of many accounts; on PostgreSQL a
// group is one account's queued writes (the storage pool's RunAccount).
bool SqlStore::BeginGroup() {
    if (writer_) return false;  // writes take turns on a writer shared with others
    db_->Begin(Mode::Write);
    group_locked_.reset();
    in_group_ = true;
    group_failed_ = false;
    return true;
}

void SqlStore::CommitGroup() {
    in_group_ = false;
    db_->Commit();
}

void SqlStore::RollbackGroup() {
    in_group_ = false;
    db_->Rollback();
}

bool SqlStore::GroupBroken() { return in_group_ && (group_failed_ || !db_->InTransaction()); }

bool SqlStore::GroupUndone() { return db_->Answered(); }

// One request inside the group's transaction: its own savepoint, so that a
// refusal undoes only its own changes. The savepoint's statements need no
// answer and go out with the request's first read (PostgreSQL). A failure
// undoes the request's changes on SQLite; on PostgreSQL, whose writes
// answer later, it may belong to an earlier request: it breaks the group.
// On PostgreSQL the account one request locked stays locked to the
// group's end and known as that request left it (its session, role and
// attribute levels), so the next request does not lock and read it again
// (unless a refusal undid the account's changes). A grouped upgrade then
// sends six statements instead of eight, and PostgreSQL no longer locks
// again the row an earlier subtransaction changed, which made that lock
// one of several transactions (a MultiXact). bench/server/pg_writes.sh (8
// loops on 2 cores, pool 8, 16 accounts, fsync on), medians of 4
// alternating rounds in one run: 7,393 paid upgrades a second before,
// 9,168 with the lock carried, 11,636 with the attribute levels too (the
// build before the storage pool: 3,478).
void SqlStore::RunInGroup(const std::function<bool(AccountTx&)>& body) {
    if (!db_->InTransaction()) throw StorageError("the group's transaction has ended", false);
    if (group_failed_) throw StorageError("the group's transaction has failed", false);
    const bool postgres = db_->Kind() == SqlConnection::Dialect::Postgres;
    db_->Send(kSavepoint, {});
    SqlAccountTx tx(*db_, postgres ? &group_locked_ : nullptr);
    bool keep;
    try {
        keep = body(tx);
    } catch (...) {
        if (postgres) {
            group_failed_ = true;
        } else if (db_->InTransaction()) {
            try {
                db_->Query(kUndo, {});
                db_->Query(kRelease, {});
            } catch (const StorageError&) {}
        }
        throw;
    }
    if (!keep) {
        db_->Send(kUndo, {});
        group_locked_.reset();  // its lock, or the account as it left it, went with it
    }
    db_->Send(kRelease, {});
}

bool SqlStore::BeginReads() {
    in_reads_ = true;
    return true;
}

void SqlStore::EndReads() {
    in_reads_ = false;
    if (!db_->InTransaction()) return;
    try {
        db_->Commit();  // a read's commit changes nothing; it ends the snapshot
    } catch (const StorageError&) {}
}

// A read inside the batch's transaction, which the first read opens. A read
// that fails ends it and runs again on its own, with the usual retries; the
// next read opens a new one.
void SqlStore::RunInReads(const std::function<bool(AccountTx&)>& body) {
    try {
        if (!db_->InTransaction()) db_->Begin(Mode::Read);
        SqlAccountTx tx(*db_);
        body(tx);
        return;
    } catch (const StorageError&) {
        db_->Rollback();
    }
    RunOn(*db_, Mode::Read, body);
}

bool SqlStore::Healthy() {
    try {
        return db_->Query(kPing, {}).Count() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

}  // namespace server
