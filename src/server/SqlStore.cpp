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
    for (int attempt = 1;; ++attempt) {
        try {
            db_->Begin(mode);
            SqlAccountTx tx(*db_);
            bool commit;
            try {
                commit = body(tx);
            } catch (...) {
                db_->Rollback();
                throw;
            }
            if (commit) db_->Commit();
            else db_->Rollback();
            return;
        } catch (const StorageError& e) {
            db_->Rollback();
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
