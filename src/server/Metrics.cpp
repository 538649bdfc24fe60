/*
 * Counts answered requests by endpoint and prints them, together with the server-wide counters, as
 * Prometheus text. The constructor fixes the endpoint names and creates the shards, Record adds
 * one request to a shard, and Render adds the shards up when it is scraped. No lock is taken: the
 * counts are relaxed atomics, so a scrape during traffic can see one request in some of its counts
 * and not yet in others.
 */
#include "server/Metrics.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "server/Routes.h"

namespace server {

// Needs at least one shard, because Record takes the shard number modulo their count.
Metrics::Metrics(int shards) {
    // An endpoint's number is its place in this list, so the routes keep their order here. The
    // names are views: the text behind them has to outlive this object.
    for (const Route& route : Routes()) names_.push_back(route.name);
    // "other" has to stay last, since Record sends an index past the end to the last name.
    names_.push_back("other");
    // Atomics can be neither copied nor moved, so each shard sits behind a pointer and gets its
    // full size at once.
    for (int i = 0; i < shards; ++i) shards_.push_back(std::make_unique<Shard>(names_.size()));
}

void Metrics::Record(int shard, int endpoint, bool failed, double seconds) {
    // The modulo keeps the index in range: with 4 shards, shard 5 writes to shard 1.
    Shard& s = *shards_[static_cast<size_t>(shard) % shards_.size()];
    // An endpoint of -1 turns into a huge size_t, so the minimum picks the last slot, "other".
    Counts& c = s.counts[std::min(static_cast<size_t>(endpoint), names_.size() - 1)];
    c.requests.fetch_add(1, std::memory_order_relaxed);
    if (failed) c.failures.fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound that is not below the time. 0.0003 s passes 0.0001 and 0.00025 and
    // stops at index 2 (0.0005); a time equal to a bound stays in that bucket, as "le" demands.
    // More than 1 s ends at index 12, the extra slot.
    size_t b = 0;
    while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
    // A request is counted in one bucket only; Render makes the running totals that the format
    // wants.
    c.buckets[b].fetch_add(1, std::memory_order_relaxed);
    // Kept as whole microseconds so that an integer can be added atomically; the fraction is cut
    // off. The time must not be negative, as that has no defined conversion to an unsigned number.
    c.micros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render() const {
    // Adds one field of endpoint e over the shards; the field comes as a pointer to member, so the
    // same code serves requests, failures and microseconds.
    auto sum = [&](auto member, size_t e) {
        uint64_t total = 0;
        for (const auto& s : shards_) total += (s->counts[e].*member).load(std::memory_order_relaxed);
        return total;
    };
    const auto& names = names_;
    std::string out;
    char line[256];
    out += "# HELP bladewave_requests_total Requests answered, by endpoint.\n";
    out += "# TYPE bladewave_requests_total counter\n";
    for (size_t e = 0; e < names.size(); ++e) {
        // The names are views without a promised end mark, so the length goes along with the
        // pointer.
        std::snprintf(line, sizeof line, "bladewave_requests_total{endpoint=\"%.*s\"} %llu\n",
                      static_cast<int>(names[e].size()), names[e].data(),
                      static_cast<unsigned long long>(sum(&Counts::requests, e)));
        out += line;
    }
    out += "# HELP bladewave_failures_total Requests answered with a refusal or an error, by endpoint.\n";
    out += "# TYPE bladewave_failures_total counter\n";
    for (size_t e = 0; e < names.size(); ++e) {
        std::snprintf(line, sizeof line, "bladewave_failures_total{endpoint=\"%.*s\"} %llu\n",
                      static_cast<int>(names[e].size()), names[e].data(),
                      static_cast<unsigned long long>(sum(&Counts::failures, e)));
        out += line;
    }
    out += "# HELP bladewave_request_duration_seconds Time from a whole request to its reply, by endpoint.\n";
    out += "# TYPE bladewave_request_duration_seconds histogram\n";
    for (size_t e = 0; e < names.size(); ++e) {
        const int n = static_cast<int>(names[e].size());
        const char* name = names[e].data();
        // Starts from zero for each endpoint and then runs on over the buckets: counts of 3, 2 and
        // 0 print as 3, 5 and 5.
        uint64_t cumulative = 0;
        // Goes one step past the bounds, to the extra slot, which becomes the "+Inf" line.
        for (size_t b = 0; b <= kBuckets.size(); ++b) {
            for (const auto& s : shards_) cumulative += s->counts[e].buckets[b].load(std::memory_order_relaxed);
            if (b < kBuckets.size())
                std::snprintf(line, sizeof line,
                              "bladewave_request_duration_seconds_bucket{endpoint=\"%.*s\",le=\"%g\"} %llu\n", n, name,
                              kBuckets[b], static_cast<unsigned long long>(cumulative));
            else
                std::snprintf(line, sizeof line,
                              "bladewave_request_duration_seconds_bucket{endpoint=\"%.*s\",le=\"+Inf\"} %llu\n", n,
                              name, static_cast<unsigned long long>(cumulative));
            out += line;
        }
        // Back from microseconds to seconds: 1500000 prints as 1.500000.
        std::snprintf(line, sizeof line, "bladewave_request_duration_seconds_sum{endpoint=\"%.*s\"} %.6f\n", n, name,
                      static_cast<double>(sum(&Counts::micros, e)) / 1e6);
        out += line;
        // Takes the running total and not the requests field, so that the count equals the "+Inf"
        // line even if Record runs during the scrape.
        std::snprintf(line, sizeof line, "bladewave_request_duration_seconds_count{endpoint=\"%.*s\"} %llu\n", n, name,
                      static_cast<unsigned long long>(cumulative));
        out += line;
    }
    out += "# HELP bladewave_open_connections Client connections open now.\n";
    out += "# TYPE bladewave_open_connections gauge\n";
    std::snprintf(line, sizeof line, "bladewave_open_connections %lld\n", static_cast<long long>(OpenConnections()));
    out += line;
    struct Counter {
        const char* name;
        const char* help;
        const std::atomic<uint64_t>* value;
    };
    const ServerCounters& c = counters;
    // Holds pointers, so a value is read only when its line is printed. A new plain counter needs
    // just an entry here.
    const Counter list[] = {
        {"bladewave_connections_refused_full_total", "New connections answered 503 because the server was full.",
         &c.refused_full},
        {"bladewave_connections_refused_per_address_total",
         "New connections answered 503 because their address held its cap.", &c.refused_per_address},
        {"bladewave_connections_shed_idle_total", "Idle keep-alive connections closed to make room.", &c.shed_idle},
        {"bladewave_http_refused_total", "Requests refused by the HTTP layer (malformed, too large, wrong method).",
         &c.refused_bad_http},
        {"bladewave_limited_logins_total", "Logins refused by the per-address login limit.", &c.limited_logins},
        {"bladewave_limited_new_accounts_total", "New accounts refused by the per-address limit.",
         &c.limited_new_accounts},
        {"bladewave_limited_writes_total", "Writes refused by the per-account limit.", &c.limited_writes},
        {"bladewave_storage_timeouts_total", "Requests answered 503 storage_timeout.", &c.storage_timeouts},
        {"bladewave_storage_busy_total", "Requests answered 503 storage_busy (the queue was full).", &c.storage_busy},
        {"bladewave_storage_commits_total", "Commits of the write workers.", &c.storage_commits},
        {"bladewave_storage_transactions_total", "Write transactions in those commits.", &c.storage_transactions},
        {"bladewave_verifier_restarts_total", "Verifier processes started again after one died or hung.",
         &c.verify_restarts},
    };
    for (const auto& k : list) {
        // The name goes in three times along with the help text, and all of it shares the 256
        // bytes of the buffer. snprintf would cut a longer entry, its newline included, and spoil
        // the line after it.
        std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s counter\n%s %llu\n", k.name, k.help, k.name, k.name,
                      static_cast<unsigned long long>(k.value->load(std::memory_order_relaxed)));
        out += line;
    }
    std::snprintf(
        line, sizeof line,
        "# HELP bladewave_storage_queued Storage jobs waiting or running.\n# TYPE bladewave_storage_queued gauge\n"
        "bladewave_storage_queued %lld\n",
        static_cast<long long>(c.storage_queued.load(std::memory_order_relaxed)));
    out += line;
    out += "# HELP bladewave_verifications_total Records of won battles replayed, by verdict.\n";
    out += "# TYPE bladewave_verifications_total counter\n";
    // One metric with a label, so HELP and TYPE are printed once, ahead of the three values.
    const std::pair<const char*, const std::atomic<uint64_t>*> verdicts[] = {
        {"win", &c.verify_wins}, {"refused", &c.verify_refused}, {"unavailable", &c.verify_unavailable}};
    for (const auto& [verdict, value] : verdicts) {
        std::snprintf(line, sizeof line, "bladewave_verifications_total{verdict=\"%s\"} %llu\n", verdict,
                      static_cast<unsigned long long>(value->load(std::memory_order_relaxed)));
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "# HELP bladewave_verify_queued Records waiting for a verifier or being replayed.\n"
                  "# TYPE bladewave_verify_queued gauge\nbladewave_verify_queued %lld\n",
                  static_cast<long long>(c.verify_queued.load(std::memory_order_relaxed)));
    out += line;
    out += "# HELP bladewave_replay_seconds Time a verifier took for one record.\n";
    out += "# TYPE bladewave_replay_seconds histogram\n";
    uint64_t replays = 0;
    // The same running total as for the requests, but over one array without shards; slot 8 holds
    // the replays longer than 5 s.
    for (size_t b = 0; b <= ServerCounters::kReplayBuckets.size(); ++b) {
        replays += c.replay_buckets[b].load(std::memory_order_relaxed);
        if (b < ServerCounters::kReplayBuckets.size())
            std::snprintf(line, sizeof line, "bladewave_replay_seconds_bucket{le=\"%g\"} %llu\n",
                          ServerCounters::kReplayBuckets[b], static_cast<unsigned long long>(replays));
        else
            std::snprintf(line, sizeof line, "bladewave_replay_seconds_bucket{le=\"+Inf\"} %llu\n",
                          static_cast<unsigned long long>(replays));
        out += line;
    }
    std::snprintf(line, sizeof line, "bladewave_replay_seconds_sum %.6f\nbladewave_replay_seconds_count %llu\n",
                  static_cast<double>(c.replay_micros.load(std::memory_order_relaxed)) / 1e6,
                  static_cast<unsigned long long>(replays));
    out += line;
    return out;
}

}  // namespace server
