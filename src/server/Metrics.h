#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Counts of the connection layer, the limits and the storage pool. Each is
// written by whichever thread sees the event; a scrape reads them all.
struct ServerCounters {
    std::atomic<int64_t> open_connections{0};
    std::atomic<uint64_t> refused_full{0};         // a new connection while the server was full
    std::atomic<uint64_t> refused_per_address{0};  // a new connection over its address's cap
    std::atomic<uint64_t> shed_idle{0};            // idle keep-alive connections closed to make room
    std::atomic<uint64_t> refused_bad_http{0};     // requests refused by the HTTP layer
    std::atomic<uint64_t> limited_logins{0};
    std::atomic<uint64_t> limited_new_accounts{0};
    std::atomic<uint64_t> limited_writes{0};
    std::atomic<int64_t> storage_queued{0};  // storage jobs waiting or running now
    std::atomic<uint64_t> storage_timeouts{0};
    std::atomic<uint64_t> storage_busy{0};          // refused because the queue was full
    std::atomic<uint64_t> storage_commits{0};       // database commits of the write workers
    std::atomic<uint64_t> storage_transactions{0};  // transactions in those commits (group commit)
    // The verifier pool: records replayed by verdict, jobs waiting or
    // running, processes started again, and how long replays take.
    std::atomic<uint64_t> verify_wins{0};
    std::atomic<uint64_t> verify_refused{0};
    std::atomic<uint64_t> verify_unavailable{0};  // died, hung, queue full or not started
    std::atomic<uint64_t> verify_restarts{0};
    std::atomic<int64_t> verify_queued{0};
    static constexpr std::array<double, 8> kReplayBuckets = {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 5.0};
    std::array<std::atomic<uint64_t>, kReplayBuckets.size() + 1> replay_buckets{};
    std::atomic<uint64_t> replay_micros{0};
    void RecordReplay(double seconds) {
        size_t b = 0;
        while (b < kReplayBuckets.size() && seconds > kReplayBuckets[b]) ++b;
        replay_buckets[b].fetch_add(1, std::memory_order_relaxed);
        replay_micros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
    }
};

// Request counts, failures and latency by endpoint, in Prometheus text.
// The endpoints are the routes (Routes.h), by their index, and "other"
// after them. Each event loop writes its own shard; a scrape adds the
// shards up.
class Metrics {
public:
    static constexpr std::array<double, 12> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                        0.01,   0.025,   0.05,   0.1,   0.5,    1.0};

    explicit Metrics(int shards);

    // One answered request on a loop's shard.
    void Record(int shard, int endpoint, bool failed, double seconds);
    int64_t OpenConnections() const { return counters.open_connections.load(std::memory_order_relaxed); }

    ServerCounters counters;

    std::string Render() const;

private:
    // One endpoint's counts on one loop, apart from every other's cache lines.
    struct alignas(64) Counts {
        std::atomic<uint64_t> requests{0};
        std::atomic<uint64_t> failures{0};
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};
        std::atomic<uint64_t> micros{0};
    };
    // One loop's counts, by endpoint.
    struct Shard {
        explicit Shard(size_t endpoints) : counts(endpoints) {}
        std::vector<Counts> counts;
    };
    std::vector<std::string_view> names_;  // the routes' names, then "other"
    std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace server
