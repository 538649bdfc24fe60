#include "server/Setup.h"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace server {

StorageOptions StorageOptionsOf(const Config& c) {
    StorageOptions o;
    o.sqlite_synchronous = c.sqlite_synchronous;
    o.busy_timeout_ms = c.busy_timeout_ms;
    o.pg_connect_timeout_seconds = c.pg_connect_timeout_seconds;
    // Unset, a statement may run a little past the request's deadline: the
    // client has its storage_timeout by then, and the database rolls the
    // late transaction back instead of finishing it.
    o.pg_statement_timeout_ms = c.pg_statement_timeout_ms > 0 ? c.pg_statement_timeout_ms : c.storage_deadline_ms + 250;
    // A worker waits a little longer than the request, then gives up on a hung database.
    o.pg_answer_timeout_ms = std::max(c.storage_deadline_ms, c.health_deadline_ms) + 1000;
    return o;
}

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The speed seam of the loops beside SQLite's writer (bench/server/trust.sh,
// SQLite writes with 1 and with many loops). A loop with few connections
// sleeps between requests, so each request wakes it twice (its arrival, its
// answer); loops beyond the cores only add such wake-ups, and they take the
// writer's CPU time. With the server on 2 cores (wrk beside it on one),
// 8 loops made 2.5 context switches and 52 µs of CPU per upgrade against
// 0.3 and 38 µs with 1 loop: 18,700 against 31,000 upgrades a second
// (medians of 3 rounds). Loops beyond the usable cores are not started: in
// the same setup 8 loops asked then gave 28,900 a second, 1 loop 26,400 and
// 2 loops 26,800 (and reads alone went from 0.53 to 0.82 of nginx with 8
// workers on one core, bench/server/reads.sh).
int LoopsOf(const Config& c) {
    const int cores = UsableCores();
    return c.threads > 0 ? std::min(c.threads, cores) : cores;
}

PoolOptions PoolOptionsOf(const Config& c, int loops) {
    PoolOptions o;
    o.workers = c.storage_workers;
    o.queue_limit = c.storage_queue_limit;
    o.group_commit_max = c.group_commit_max;
    o.account_group_max = c.account_group_max;
    // The speed seam of the hand-over between the loops and the readers
    // (bench/server/reads.sh). A reader out of jobs spins for the next only
    // when a core is left beside the loops: there the spin saves the wake-up
    // through the kernel on either side (8 loops on 15 cores: 0.87 to 0.62
    // context switches per read). Where every core runs a loop, the spin
    // only takes time from them: with 1 loop on 1 core (2 storage workers,
    // medians of 3 rounds) reads went from 0.83 to 0.91 of nginx without it,
    // 15.4-17.9 against 17.1-19.0 µs of CPU per read.
    if (loops > 0 && UsableCores() <= loops) o.spin = std::chrono::microseconds(0);
    // Reads while a flood of writes runs (bench/server/trust.sh step 1, and
    // bench/server/mixed.sh alone): with 2 loops on 2 cores the writer took
    // a quarter of the server's CPU, and the loops more again to parse and
    // answer the writes it let through, so reads fell to 0.46-0.64 of their
    // rate alone. With the writer on idle time while reads run they keep
    // 0.76-1.05 of it (median 0.83, A B A B rounds; trust.sh 0.86-0.98),
    // with half the writes meanwhile; writes alone keep their rate (median
    // 38,000 against 37,200 a second), the writer then running as the others.
    o.writer_idle = true;
    return o;
}

HttpOptions HttpOptionsOf(const Config& c, ServerCounters* counters) {
    HttpOptions h;
    h.max_connections = c.max_connections;
    h.max_connections_per_address = c.max_connections_per_address;
    h.shed_idle_percent = c.shed_idle_percent;
    h.max_request_bytes = c.max_request_bytes;
    h.max_target_bytes = c.max_target_bytes;
    h.read_timeout_seconds = c.read_timeout_seconds;
    h.write_timeout_seconds = c.write_timeout_seconds;
    h.counters = counters;
    // A won battle's report is the one request with a body: its record.
    h.body_path = "/vekt/levelpassedrecord";
    h.max_body_bytes = c.max_record_bytes;
    h.body_too_large_code = "record_too_large";
    return h;
}

VerifierOptions VerifierOptionsOf(const Config& c, const std::string& program) {
    VerifierOptions o;
    o.command = {c.verify_program.empty() ? program : c.verify_program, "--serve"};
    if (!c.verify_assets.empty()) o.command.insert(o.command.end(), {"--assets", c.verify_assets});
    o.workers = c.verify_workers > 0 ? c.verify_workers : UsableCores();
    o.timeout_seconds = c.verify_timeout_seconds;
    o.queue_limit = c.verify_queue_limit;
    o.keep_running = true;
    return o;
}

std::unique_ptr<Limits> LimitsOf(const Config& c) {
    return std::unique_ptr<Limits>(new Limits{RateLimiter(c.logins_per_second, c.login_burst),
                                              RateLimiter(c.new_accounts_per_second, c.new_account_burst),
                                              RateLimiter(c.writes_per_second, c.write_burst)});
}

void MetricsEndpoint::Handle(const HttpRequest& request, Answer answer) {
    std::string_view path = request.target.substr(0, request.target.find('?'));
    if (path == "/metrics") return answer(HttpReply{200, metrics_.Render(), "text/plain; version=0.0.4"});
    answer(Refuse(404, "unknown_endpoint"));
}

HttpReply MetricsEndpoint::Refuse(int status, std::string_view code) {
    return HttpReply{status, R"({"success":"fail","code":")" + std::string(code) + "\"}"};
}

}  // namespace server
