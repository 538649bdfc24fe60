#pragma once
#include <string>
#include <unordered_map>

#include "server/SqlConnection.h"

struct pg_conn;
struct pg_result;

namespace server {

// Time-outs of a PostgreSQL connection; 0 leaves one unset.
struct PostgresTimeouts {
    int connect_seconds = 5;  // libpq's connect_timeout
    int statement_ms = 0;     // the server's statement_timeout
    int answer_ms = 0;        // how long this side waits for any reply before it drops the connection
};

// A connection to PostgreSQL through libpq. Statements are prepared on first
// use; a connection that broke is opened again at the next transaction. A
// server that stops answering (hung, not down) costs at most the answer
// time-out: the connection is dropped and the call fails.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url, PostgresTimeouts timeouts = {});
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Dialect Kind() const override { return Dialect::Postgres; }
    void Begin(AccountStore::Mode mode) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    using SqlConnection::Query;
    SqlRows Query(const SqlStatement& statement, const SqlParam* params, size_t count) override;
    void Script(const std::string& sql) override;

private:
    void Connect();
    void EnsureOpen();
    void Drop();
    // The last result of the command just sent, waited for within the answer time-out.
    pg_result* Await(int sent);

    std::string url_;
    PostgresTimeouts timeouts_;
    pg_conn* conn_ = nullptr;
    std::unordered_map<const SqlStatement*, std::string> prepared_;
};

}  // namespace server
