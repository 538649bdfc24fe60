#include "server/SqliteConnection.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <thread>

namespace server {

namespace {

// Before SQLite's first use: no global allocation statistics (a lock taken
// by every allocation of every connection), and connections that are each
// used by one thread at a time.
void ConfigureOnce() {
    // The static's initialization runs once even when several threads open connections together.
    // Both settings must come before sqlite3_initialize, because SQLite rejects them once it is
    // running.
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_initialize();
        return true;
    }();
    (void)done;
}

const SqlStatement kBeginRead{"BEGIN"};
// IMMEDIATE takes the write lock at the start, so a busy database shows up here, before any work
// is done, and not halfway when a read turns into a write.
const SqlStatement kBeginWrite{"BEGIN IMMEDIATE"};
const SqlStatement kCommit{"COMMIT"};

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, const std::string& synchronous, int busy_timeout_ms) {
    ConfigureOnce();
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("sqlite: cannot open " + path + ": " + msg, false);
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    sqlite3_extended_result_codes(db_, 1);
    Script("PRAGMA journal_mode=WAL");
    Script("PRAGMA synchronous=" + synchronous);
    Script("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection() {
    // sqlite3_close refuses to close a handle that still has unfinalized statements, so these go
    // first.
    for (auto& [key, stmt] : prepared_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

void SqliteConnection::Fail(const std::string& what, int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY, so it counts as retryable too.
    int primary = rc & 0xff;
    bool retry = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    throw StorageError("sqlite: " + what + ": " + sqlite3_errmsg(db_), retry);
}

void SqliteConnection::Script(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "";
        sqlite3_free(err);
        int primary = rc & 0xff;
        throw StorageError("sqlite: " + msg, primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
    }
}

void SqliteConnection::Begin(AccountStore::Mode mode) {
    Query(mode == AccountStore::Mode::Write ? kBeginWrite : kBeginRead, {});
}

void SqliteConnection::Commit() {
    try {
        Query(kCommit, {});
    } catch (...) {
        // A commit that fails as busy leaves the transaction open; without this the next BEGIN
        // would fail.
        Rollback();
        throw;
    }
}

// Does nothing outside a transaction, so callers may roll back twice, as SqlStore::RunOn does when
// a body throws a StorageError, or after SQLite has already rolled back by itself.
void SqliteConnection::Rollback() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteConnection::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// The cache key is the statement's address, not its text: a SqlStatement must stay in place and
// unchanged for as long as the connection lives.
sqlite3_stmt* SqliteConnection::Prepare(const SqlStatement& statement) {
    auto it = prepared_.find(&statement);
    if (it != prepared_.end()) return it->second;
    // $N placeholders become ?N, SQLite's numbered form.
    std::string sql = statement.text;
    // Every '$' is changed, even inside a string literal, so the SQL may use it for placeholders
    // only.
    for (char& c : sql)
        if (c == '$') c = '?';
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Fail("prepare", rc);
    prepared_.emplace(&statement, stmt);
    return stmt;
}

SqlRows SqliteConnection::Query(const SqlStatement& statement, const SqlParam* params, size_t count) {
    sqlite3_stmt* stmt = Prepare(statement);
    sqlite3_reset(stmt);
    // Bindings survive a reset; once cleared, a parameter the caller leaves out is NULL and not
    // the previous call's value.
    sqlite3_clear_bindings(stmt);
    int index = 1;
    for (size_t k = 0; k < count; ++k) {
        const SqlParam& p = params[k];
        int rc;
        if (auto* i = std::get_if<int64_t>(&p)) rc = sqlite3_bind_int64(stmt, index, *i);
        else if (auto* d = std::get_if<double>(&p)) rc = sqlite3_bind_double(stmt, index, *d);
        else {
            auto s = std::get<std::string_view>(p);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
            rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) Fail("bind", rc);
        ++index;
    }
    int columns = sqlite3_column_count(stmt);
    SqlRows rows(columns);
    while (true) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(stmt);
            Fail("step", rc);
        }
        for (int c = 0; c < columns; ++c) {
            // Integers are written here, without SQLite turning them into text first.
            if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                // The longest value, -9223372036854775808, takes 20 characters; to_chars adds no
                // terminator.
                char digits[24];
                auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt, c)).ptr;
                rows.Add(std::string(digits, end));
                continue;
            }
            // The text is fetched before its length, as the fetch may convert the value. NULL
            // comes back as an empty string, just like empty text.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            int n = sqlite3_column_bytes(stmt, c);
            rows.Add(text ? std::string(reinterpret_cast<const char*>(text), n) : std::string());
        }
    }
    sqlite3_reset(stmt);
    return rows;
}

void SqliteCopy(const std::string& from, const std::string& to, int busy_timeout_ms) {
    ConfigureOnce();
    auto open = [](const std::string& path, int flags) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        // Owned before the check, because a failed open may still hand back a handle that has to
        // be closed.
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> owned(db, sqlite3_close);
        if (rc != SQLITE_OK)
            throw StorageError("sqlite: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory"),
                               false);
        return owned;
    };
    auto source = open(from, SQLITE_OPEN_READONLY);
    auto target = open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(target.get(), busy_timeout_ms);
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup) throw StorageError(std::string("sqlite: cannot copy: ") + sqlite3_errmsg(target.get()), false);
    // A few hundred pages a step, so that the server's writers get their turns between.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
    int rc;
    do {
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The time limit counts from the start of the copy but is looked at only when a step
            // finds the database busy or locked; steps that make progress may run past it.
            if (std::chrono::steady_clock::now() > give_up) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Needed after a failure too: it releases the backup before the two handles close.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw StorageError(std::string("sqlite: the copy failed: ") + sqlite3_errstr(rc), rc == SQLITE_BUSY);
}

}  // namespace server
