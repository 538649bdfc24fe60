#include "server/PostgresConnection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <libpq-fe.h>
#include <poll.h>

namespace server {

namespace {

// Lost races: serialization failure, deadlock, and a unique key taken by a
// transaction that committed first.
bool Retryable(const PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    if (!state) return false;
    return std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0;
}

// Keeps one result and frees it on every path.
struct Result {
    PGresult* res;
    ~Result() { PQclear(res); }
};

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url, PostgresTimeouts timeouts)
    : url_(url), timeouts_(timeouts) {
    Connect();
}

PostgresConnection::~PostgresConnection() {
    if (conn_) PQfinish(conn_);
}

void PostgresConnection::Connect() {
    if (conn_) PQfinish(conn_);
    prepared_.clear();
    // The URL comes first, so that its own settings stand unless given after it.
    std::string connect_timeout = std::to_string(timeouts_.connect_seconds);
    const char* keys[] = {"dbname", timeouts_.connect_seconds > 0 ? "connect_timeout" : nullptr, nullptr};
    const char* values[] = {url_.c_str(), connect_timeout.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // libpq's message names the host and the reason; it never holds the password.
        std::string msg = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        throw StorageError("postgresql: cannot connect: " + msg, false);
    }
    Result r{PQexec(conn_, "SET client_min_messages = warning")};
    if (timeouts_.statement_ms > 0) {
        std::string set = "SET statement_timeout = " + std::to_string(timeouts_.statement_ms);
        Result t{PQexec(conn_, set.c_str())};
    }
}

void PostgresConnection::Drop() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
}

bool PostgresConnection::InTransaction() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

PGresult* PostgresConnection::Await(int sent) {
    if (!sent) {
        std::string msg = PQerrorMessage(conn_);
        Drop();
        throw StorageError("postgresql: cannot send: " + msg, false);
    }
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.answer_ms);
    PGresult* last = nullptr;
    while (true) {
        while (PQisBusy(conn_)) {
            int wait = -1;
            if (timeouts_.answer_ms > 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                wait = static_cast<int>(std::max<int64_t>(left, 0));
            }
            pollfd p{PQsocket(conn_), POLLIN, 0};
            int ready = poll(&p, 1, wait);
            if (ready == 0) {
                PQclear(last);
                Drop();
                throw StorageError("postgresql: no answer within " + std::to_string(timeouts_.answer_ms) + " ms",
                                   false);
            }
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || !PQconsumeInput(conn_)) {
                std::string msg = PQerrorMessage(conn_);
                PQclear(last);
                Drop();
                throw StorageError("postgresql: connection lost: " + msg, false);
            }
        }
        PGresult* r = PQgetResult(conn_);
        if (!r) return last;
        PQclear(last);
        last = r;
    }
}

void PostgresConnection::EnsureOpen() {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Connect();
}

void PostgresConnection::Script(const std::string& sql) {
    EnsureOpen();
    Result r{Await(PQsendQuery(conn_, sql.c_str()))};
    ExecStatusType st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = PQerrorMessage(conn_);
        throw StorageError("postgresql: " + msg, Retryable(r.res));
    }
}

void PostgresConnection::Begin(AccountStore::Mode mode) {
    Script(mode == AccountStore::Mode::Write ? "BEGIN" : "BEGIN READ ONLY");
}

void PostgresConnection::Commit() {
    try {
        Script("COMMIT");
    } catch (...) {
        Rollback();
        throw;
    }
}

void PostgresConnection::Rollback() {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    try {
        Result r{Await(PQsendQuery(conn_, "ROLLBACK"))};
    } catch (const StorageError&) {
        // The connection is dropped, and the transaction with it.
    }
}

SqlRows PostgresConnection::Query(const SqlStatement& statement, const SqlParam* params, size_t count) {
    EnsureOpen();
    auto it = prepared_.find(&statement);
    if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size());
        const char* sql = statement.postgres ? statement.postgres : statement.text;
        Result r{Await(PQsendPrepare(conn_, name.c_str(), sql, static_cast<int>(count), nullptr))};
        if (PQresultStatus(r.res) != PGRES_COMMAND_OK)
            throw StorageError(std::string("postgresql: prepare: ") + PQerrorMessage(conn_), Retryable(r.res));
        it = prepared_.emplace(&statement, name).first;
    }
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const SqlParam& p = params[k];
        if (auto* i = std::get_if<int64_t>(&p)) texts.push_back(std::to_string(*i));
        else if (auto* d = std::get_if<double>(&p)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            texts.push_back(buf);
        } else {
            texts.emplace_back(std::get<std::string_view>(p));
        }
    }
    std::vector<const char*> values;
    for (const auto& t : texts) values.push_back(t.c_str());
    Result r{Await(PQsendQueryPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                       nullptr, nullptr, 0))};
    ExecStatusType st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw StorageError(std::string("postgresql: ") + PQerrorMessage(conn_), Retryable(r.res));
    int columns = PQnfields(r.res);
    SqlRows rows(columns);
    int n = PQntuples(r.res);
    for (int row = 0; row < n; ++row)
        for (int c = 0; c < columns; ++c) rows.Add(std::string(PQgetvalue(r.res, row, c), PQgetlength(r.res, row, c)));
    return rows;
}

}  // namespace server
