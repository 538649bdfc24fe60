/*
 * Runs statements on one PostgreSQL connection through libpq and saves round trips by holding
 * writes back. Begin and Send only add to held_ inside a transaction; Query, Commit, Script or a
 * full list makes Flush send everything in order as one pipeline and read the answers. A write's
 * error can therefore surface in a later call. A connection that breaks or stays silent is
 * dropped, and EnsureOpen opens a new one at the next use. Nothing here locks, so one thread at a
 * time may use an object.
 */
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
    // Only the codes 40001 (serialization failure) and 40P01 (deadlock) mean that the transaction
    // can be tried again. Without a result or a code the answer is no.
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    if (!state) return false;
    return std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0;
}

// Keeps one result and frees it on every path.
struct Result {
    PGresult* res;
    // PQclear accepts null, so an empty result needs no test.
    ~Result() { PQclear(res); }
};

// Parameters as the text libpq sends.
std::vector<std::string> TextsOf(const SqlParam* params, size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const SqlParam& p = params[k];
        if (auto* i = std::get_if<int64_t>(&p)) texts.push_back(std::to_string(*i));
        else if (auto* d = std::get_if<double>(&p)) {
            char buf[64];
            // 17 significant digits bring a double back exactly; 0.1 is sent as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            texts.push_back(buf);
        } else {
            // Copies the text: a held write is sent later, when the caller's string may be gone.
            texts.emplace_back(std::get<std::string_view>(p));
        }
    }
    return texts;
}

// Writes held back at most before they are sent.
constexpr size_t kMostHeld = 256;

int64_t NowMs() {
    // The steady clock keeps a deadline right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Trimmed(std::string msg) {
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url, PostgresTimeouts timeouts)
    : url_(url), timeouts_(timeouts) {
    Connect();
}

PostgresConnection::~PostgresConnection() {
    // Writes still held are never sent, and the server rolls back a transaction left open.
    if (conn_) PQfinish(conn_);
}

void PostgresConnection::Connect() {
    if (conn_) PQfinish(conn_);
    // Prepared statements belong to the server's session. Names kept from the old one would be
    // unknown to the new one.
    prepared_.clear();
    held_.clear();
    begin_held_ = false;
    // The URL comes first, so that its own settings stand unless given after it.
    std::string connect_timeout = std::to_string(timeouts_.connect_seconds);
    // A null key ends the list, so with 0 seconds no connect_timeout is passed.
    const char* keys[] = {"dbname", timeouts_.connect_seconds > 0 ? "connect_timeout" : nullptr, nullptr};
    const char* values[] = {url_.c_str(), connect_timeout.c_str(), nullptr};
    // The final 1 lets libpq take the dbname entry apart as a whole connection URL.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // libpq's message names the host and the reason; it never holds the password.
        std::string msg = PQerrorMessage(conn_);
        // The message was copied first, because PQfinish frees it.
        PQfinish(conn_);
        conn_ = nullptr;
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        throw StorageError("postgresql: cannot connect: " + msg, false);
    }
    Result r{PQexec(conn_, "SET client_min_messages = warning")};
    // This limit is kept by the server for each statement; answer_ms limits how long this side
    // waits.
    if (timeouts_.statement_ms > 0) {
        std::string set = "SET statement_timeout = " + std::to_string(timeouts_.statement_ms);
        Result t{PQexec(conn_, set.c_str())};
    }
}

// Used when the state of the connection is no longer known. An open transaction is lost with it:
// the caller has to begin again, since a Send after this would run on its own.
void PostgresConnection::Drop() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    held_.clear();
    begin_held_ = false;
}

bool PostgresConnection::InTransaction() const {
    // The server still looks idle while the BEGIN is held, so the flag has to answer first.
    if (begin_held_) return true;
    return conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

PGresult* PostgresConnection::Next(int64_t deadline_ms) {
    while (PQisBusy(conn_)) {
        // A deadline of 0 waits without limit (-1 for poll); one already past gives 0, which only
        // looks once.
        int wait = deadline_ms > 0 ? static_cast<int>(std::max<int64_t>(deadline_ms - NowMs(), 0)) : -1;
        pollfd p{PQsocket(conn_), POLLIN, 0};
        int ready = poll(&p, 1, wait);
        if (ready == 0) {
            // The answer may still arrive, and the next command would take it for its own, so the
            // connection cannot be kept.
            Drop();
            throw StorageError("postgresql: no answer within " + std::to_string(timeouts_.answer_ms) + " ms", false);
        }
        // A signal only cut the wait short; the deadline is a fixed time, so trying again does not
        // extend it.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || !PQconsumeInput(conn_)) {
            std::string msg = PQerrorMessage(conn_);
            Drop();
            throw StorageError("postgresql: connection lost: " + msg, false);
        }
    }
    // Null marks the end of one command's results.
    return PQgetResult(conn_);
}

// Takes the return value of a PQsend call, 0 meaning failure, and hands the last result to the
// caller, who must clear it.
PGresult* PostgresConnection::Await(int sent) {
    if (!sent) {
        std::string msg = PQerrorMessage(conn_);
        Drop();
        throw StorageError("postgresql: cannot send: " + msg, false);
    }
    int64_t deadline = timeouts_.answer_ms > 0 ? NowMs() + timeouts_.answer_ms : 0;
    PGresult* last = nullptr;
    // libpq accepts no new command until the results are read to the end. A script gives one per
    // statement and stops at the first error, so the last result tells how it went.
    while (true) {
        PGresult* r = nullptr;
        try {
            r = Next(deadline);
        } catch (...) {
            PQclear(last);
            throw;
        }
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
    // Held commands go first to keep the order: after Begin, the BEGIN must reach the server
    // before the script does.
    if (!held_.empty()) Flush(nullptr);
    Result r{Await(PQsendQuery(conn_, sql.c_str()))};
    ExecStatusType st = PQresultStatus(r.res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = PQerrorMessage(conn_);
        throw StorageError("postgresql: " + msg, Retryable(r.res));
    }
}

// BEGIN waits for the transaction's first statement.
void PostgresConnection::Begin(AccountStore::Mode mode) {
    EnsureOpen();
    held_.clear();
    // A Held without a statement is a plain command, sent by its text.
    held_.push_back(Held{nullptr, mode == AccountStore::Mode::Write ? "BEGIN" : "BEGIN READ ONLY", {}});
    begin_held_ = true;
}

void PostgresConnection::Commit() {
    // A transaction that ran no statement has nothing to commit.
    if (begin_held_ && held_.size() == 1) {
        held_.clear();
        begin_held_ = false;
        return;
    }
    try {
        Held commit{nullptr, "COMMIT", {}};
        // COMMIT travels in the same pipeline as the last writes. If one of them fails, the server
        // skips the COMMIT, and the Rollback below ends the transaction.
        Flush(&commit);
    } catch (...) {
        Rollback();
        throw;
    }
}

void PostgresConnection::Rollback() {
    // With the BEGIN still held the server knows of no transaction, and emptying the list is
    // enough.
    bool begun = !begin_held_;  // the BEGIN went out, or there was none
    held_.clear();
    begin_held_ = false;
    if (!begun || !conn_ || PQstatus(conn_) != CONNECTION_OK) return;
    // A pipeline still open has no place for a plain ROLLBACK; closing the connection undoes the
    // transaction too.
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return Drop();
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    try {
        Result r{Await(PQsendQuery(conn_, "ROLLBACK"))};
    } catch (const StorageError&) {
        // The connection is dropped, and the transaction with it.
    }
}

SqlRows PostgresConnection::Query(const SqlStatement& statement, const SqlParam* params, size_t count) {
    EnsureOpen();
    Held query{&statement, {}, TextsOf(params, count)};
    return Flush(&query);
}

void PostgresConnection::Send(const SqlStatement& statement, const SqlParam* params, size_t count) {
    EnsureOpen();
    // Outside a transaction the statement is its own and runs at once.
    if (!InTransaction()) {
        Query(statement, params, count);
        return;
    }
    held_.push_back(Held{&statement, {}, TextsOf(params, count)});
    // libpq blocks while it sends, and the database while its answers wait
    // unread: a long run of writes goes out before the answers could fill
    // the socket's buffers.
    if (held_.size() >= kMostHeld) Flush(nullptr);
}

SqlRows PostgresConnection::Flush(const Held* last) {
    if (!conn_) throw StorageError("postgresql: the connection is closed", false);
    // Taken out of held_ before sending, so that a failure cannot leave them to be sent a second
    // time.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    begin_held_ = false;
    if (!PQenterPipelineMode(conn_)) {
        std::string msg = PQerrorMessage(conn_);
        Drop();
        throw StorageError("postgresql: cannot send: " + Trimmed(msg), false);
    }
    // Every command sent has its results, in order: a PREPARE before the
    // first use of a statement on this connection, then each statement.
    struct Expect {
        const SqlStatement* prepares = nullptr;
        bool last = false;
    };
    std::vector<Expect> expect;
    bool sent = true;
    auto send = [&](const Held& h, bool is_last) {
        if (!h.statement) {
            // PQsendQuery is not allowed in pipeline mode, so even a plain command goes out this
            // way.
            sent = sent && PQsendQueryParams(conn_, h.command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            expect.push_back({nullptr, is_last});
            return;
        }
        // The key is the statement's address, so an SqlStatement must stay in place as long as the
        // connection uses it.
        auto it = prepared_.find(h.statement);
        if (it == prepared_.end()) {
            std::string name = "s" + std::to_string(next_name_++);
            const char* sql = h.statement->postgres ? h.statement->postgres : h.statement->text;
            sent = sent && PQsendPrepare(conn_, name.c_str(), sql, static_cast<int>(h.params.size()), nullptr);
            // The PREPARE has results of its own and needs its own entry, or the answers would be
            // matched to the wrong commands.
            expect.push_back({h.statement, false});
            it = prepared_.emplace(h.statement, name).first;
        }
        std::vector<const char*> values;
        values.reserve(h.params.size());
        for (const auto& t : h.params) values.push_back(t.c_str());
        sent = sent && PQsendQueryPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                           nullptr, nullptr, 0);
        expect.push_back({nullptr, is_last});
    };
    for (const auto& h : held) send(h, false);
    if (last) send(*last, true);
    // The sync ends the pipeline: after an error the server skips everything up to it. Without a
    // BEGIN it also commits what was sent.
    if (sent) sent = PQpipelineSync(conn_);
    if (!sent) {
        std::string msg = PQerrorMessage(conn_);
        Drop();
        throw StorageError("postgresql: cannot send: " + Trimmed(msg), false);
    }
    // One deadline covers the whole pipeline, not each command.
    int64_t deadline = timeouts_.answer_ms > 0 ? NowMs() + timeouts_.answer_ms : 0;
    SqlRows rows;
    std::string error;
    bool retryable = false;
    for (const auto& e : expect) {
        // One command's results end with no result; after a failure the
        // rest of the pipeline is skipped, each command saying so.
        while (PGresult* r = Next(deadline)) {
            Result result{r};
            ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                // Only the query's rows are kept; those of held writes are dropped. libpq gives an
                // SQL NULL as an empty text.
                if (e.last && st == PGRES_TUPLES_OK) {
                    int columns = PQnfields(r);
                    rows = SqlRows(columns);
                    int n = PQntuples(r);
                    for (int row = 0; row < n; ++row)
                        for (int c = 0; c < columns; ++c)
                            rows.Add(std::string(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
                }
                continue;
            }
            // Failed or skipped, the PREPARE left nothing on the server; the next use must prepare
            // again.
            if (e.prepares) prepared_.erase(e.prepares);
            // Keeps the first real error, since the commands after it only report that they were
            // skipped.
            if (error.empty() && st != PGRES_PIPELINE_ABORTED) {
                error = std::string(e.prepares ? "prepare: " : "") + Trimmed(PQresultErrorMessage(r));
                retryable = Retryable(r);
            }
        }
    }
    // The sync has a result of its own, after those of the commands.
    PGresult* sync = Next(deadline);
    bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced || !PQexitPipelineMode(conn_)) {
        Drop();
        throw StorageError("postgresql: the answers came out of step", false);
    }
    // Thrown only now, with every answer read and the pipeline closed, so that Rollback can still
    // use the connection.
    if (!error.empty()) throw StorageError("postgresql: " + error, retryable);
    return rows;
}

}  // namespace server
