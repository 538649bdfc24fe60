#pragma once
#include <string>
#include <unordered_map>

#include "server/SqlConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// A connection to an SQLite file in WAL mode: readers never wait for the
// writer. Used by one thread at a time.
class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(const std::string& path, const std::string& synchronous, int busy_timeout_ms);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect Kind() const override { return Dialect::Sqlite; }
    void Begin(AccountStore::Mode mode) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    using SqlConnection::Query;
    SqlRows Query(const SqlStatement& statement, const SqlParam* params, size_t count) override;
    void Script(const std::string& sql) override;

private:
    [[noreturn]] void Fail(const std::string& what, int rc);
    sqlite3_stmt* Prepare(const SqlStatement& statement);

    sqlite3* db_ = nullptr;
    std::unordered_map<const SqlStatement*, sqlite3_stmt*> prepared_;
};

// Copies the whole database `from` into `to` with SQLite's online backup:
// the copy is one consistent state of `from`, which may be in use (its
// writers wait at most a step at a time). `to` is replaced. Throws StorageError.
void SqliteCopy(const std::string& from, const std::string& to, int busy_timeout_ms);

}  // namespace server
