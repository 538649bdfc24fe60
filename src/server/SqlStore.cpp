#include "server/SqlStore.h"

#include <chrono>
#include <thread>

#include "server/SqlAccountTx.h"

namespace server {

namespace {
const SqlStatement kPing{"SELECT 1"};
constexpr int kAttempts = 8;
}  // namespace

void SqlStore::Run(Mode mode, const std::function<bool(AccountTx&)>& body) {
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

bool SqlStore::Healthy() {
    try {
        return db_->Query(kPing, {}).Count() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

}  // namespace server
