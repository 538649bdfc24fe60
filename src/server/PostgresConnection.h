#pragma once
#include <string>
#include <unordered_map>
#include <vector>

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
//
// A write transaction costs a round trip per statement that waits for an
// answer, no more: BEGIN and the writes whose rows nobody reads (Send) wait
// on the connection and go out in one pipeline with the next statement that
// needs its rows, or with the COMMIT. An attribute upgrade took 11 round
// trips and now takes 3 (bench/server/trust.sh, PostgreSQL writes with fsync
// on, the database on the server's one core: 5.9 against 13 context
// switches per upgrade; with one loop per core and the counters bumped in
// place, medians of 3 alternating rounds went from 1,344 to 2,589 a second).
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
    bool Answered() const override { return conn_ != nullptr; }
    using SqlConnection::Query;
    SqlRows Query(const SqlStatement& statement, const SqlParam* params, size_t count) override;
    using SqlConnection::Send;
    void Send(const SqlStatement& statement, const SqlParam* params, size_t count) override;
    void Script(const std::string& sql) override;

private:
    void Connect();
    void EnsureOpen();
    void Drop();
    // The last result of the command just sent, waited for within the answer time-out.
    pg_result* Await(int sent);
    // The next result, waited for until `deadline_ms` (steady clock; 0: no limit).
    pg_result* Next(int64_t deadline_ms);
    // A statement held back: a prepared one with its parameters, or a
    // command without them (BEGIN, COMMIT).
    struct Held {
        const SqlStatement* statement = nullptr;
        std::string command;
        std::vector<std::string> params;
    };
    // Sends what is held, then `last` (if any), in one pipeline, and waits
    // for all of it; returns the rows of `last`. The first failure throws.
    SqlRows Flush(const Held* last);

    std::vector<Held> held_;
    bool begin_held_ = false;  // held_ starts with a BEGIN not sent yet
    int next_name_ = 0;

    std::string url_;
    PostgresTimeouts timeouts_;
    pg_conn* conn_ = nullptr;
    std::unordered_map<const SqlStatement*, std::string> prepared_;
};

}  // namespace server
