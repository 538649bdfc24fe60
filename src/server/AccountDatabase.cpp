/*
 * Turns a database URL into an account database: the start of the URL picks SQLite, PostgreSQL or
 * the in-memory store, and an unknown form throws StorageError. Both SQL classes run the
 * migrations in their constructor, so the schema is current before Connect() hands out a store.
 * The SQLite one keeps a writer connection and a mutex for its Connect() stores to share; the
 * PostgreSQL one keeps just the URL and timeouts and opens a connection per store.
 */
#include "server/AccountDatabase.h"

#include <filesystem>
#include <mutex>

#include "server/MemoryStore.h"
#include "server/Migrations.h"
#include "server/PostgresConnection.h"
#include "server/SqlStore.h"
#include "server/SqliteConnection.h"

namespace server {

namespace {

class SqliteDatabase : public AccountDatabase {
public:
    SqliteDatabase(std::string path, StorageOptions options) : path_(std::move(path)), options_(std::move(options)) {
        // SQLite can create a missing file but not its folder, so "data/a.db" needs "data" made
        // first; a bare "a.db" has an empty parent and skips this.
        std::filesystem::path parent = std::filesystem::path(path_).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        writer_ = Open();
        Migrations::Apply(*writer_);
    }
    std::unique_ptr<AccountStore> Connect() override {
        // The store borrows the writer and the lock by plain pointer, so this database must
        // outlive it.
        return std::make_unique<SqlStore>(Open(), writer_.get(), &write_lock_);
    }
    std::string Kind() const override { return "sqlite"; }
    bool SingleWriter() const override { return true; }
    std::unique_ptr<AccountStore> ConnectWriter() override { return std::make_unique<SqlStore>(Open()); }

private:
    std::unique_ptr<SqliteConnection> Open() {
        return std::make_unique<SqliteConnection>(path_, options_.sqlite_synchronous, options_.busy_timeout_ms);
    }
    std::string path_;
    StorageOptions options_;
    // The process's one writer, shared by every loop in turn.
    std::mutex write_lock_;
    std::unique_ptr<SqliteConnection> writer_;
};

class PostgresDatabase : public AccountDatabase {
public:
    PostgresDatabase(std::string url, const StorageOptions& options) : url_(std::move(url)) {
        timeouts_.connect_seconds = options.pg_connect_timeout_seconds;
        timeouts_.statement_ms = options.pg_statement_timeout_ms;
        timeouts_.answer_ms = options.pg_answer_timeout_ms;
        // Migrations get a connection of their own with the statement and answer timeouts at 0, so
        // a long schema change is not cut off by the limits set for requests.
        PostgresConnection conn(url_, PostgresTimeouts{timeouts_.connect_seconds, 0, 0});
        Migrations::Apply(conn);
    }
    std::unique_ptr<AccountStore> Connect() override {
        return std::make_unique<SqlStore>(std::make_unique<PostgresConnection>(url_, timeouts_));
    }
    std::string Kind() const override { return "postgresql"; }

private:
    std::string url_;
    PostgresTimeouts timeouts_;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::unique_ptr<AccountDatabase> AccountDatabase::Open(const std::string& url, const StorageOptions& options) {
    if (StartsWith(url, "sqlite:")) {
        // 7 is the length of "sqlite:", so "sqlite:data/a.db" opens "data/a.db".
        std::string path = url.substr(7);
        if (path.empty()) throw StorageError("sqlite: no file named in the database URL", false);
        return std::make_unique<SqliteDatabase>(path, options);
    }
    if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://"))
        return std::make_unique<PostgresDatabase>(url, options);
    if (url == "memory:") return std::make_unique<MemoryStore>();
    throw StorageError("unknown database URL; use sqlite:PATH or postgresql://…", false);
}

}  // namespace server
