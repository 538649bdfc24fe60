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

bool SqlStore::BeginGroup() {
    // Only SQLite's one writer groups its commits; PostgreSQL's many
    // connections commit in parallel and the database groups them itself.
    if (db_->Kind() != SqlConnection::Dialect::Sqlite || writer_) return false;
    db_->Begin(Mode::Write);
    in_group_ = true;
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

bool SqlStore::GroupBroken() { return in_group_ && !db_->InTransaction(); }

// One request inside the group's transaction: its own savepoint, so that a
// refusal or a failure undoes only its own changes.
void SqlStore::RunInGroup(const std::function<bool(AccountTx&)>& body) {
    if (!db_->InTransaction()) throw StorageError("the group's transaction has ended", false);
    db_->Query(kSavepoint, {});
    SqlAccountTx tx(*db_);
    bool keep;
    try {
        keep = body(tx);
    } catch (...) {
        if (db_->InTransaction()) {
            try {
                db_->Query(kUndo, {});
                db_->Query(kRelease, {});
            } catch (const StorageError&) {}
        }
        throw;
    }
    if (!keep) db_->Query(kUndo, {});
    db_->Query(kRelease, {});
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
