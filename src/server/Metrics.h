#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Request counts, failures and latency by endpoint, in Prometheus text.
// Each event loop writes its own shard; a scrape adds the shards up.
class Metrics {
public:
    static constexpr std::array<std::string_view, 16> kEndpoints = {
        "login", "curliantixiuling", "liantixiuling", "curweapon", "weapon", "changeweapon",
        "curskill", "updateskill", "levelpassed", "chengjiu", "chengjiureward", "shopchest", "advertreward",
        "healthz", "metrics", "other"};
    static constexpr std::array<double, 12> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                        0.01,   0.025,   0.05,   0.1,   0.5,    1.0};

    explicit Metrics(int shards);

    // The index of an endpoint name in kEndpoints; "other" for unknown names.
    static int EndpointIndex(std::string_view name);

    // One answered request on a loop's shard.
    void Record(int shard, int endpoint, bool failed, double seconds);
    void ConnectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
    int64_t OpenConnections() const { return connections_.load(std::memory_order_relaxed); }

    std::string Render() const;

private:
    struct alignas(64) Shard {
        std::array<std::atomic<uint64_t>, kEndpoints.size()> requests{};
        std::array<std::atomic<uint64_t>, kEndpoints.size()> failures{};
        std::array<std::array<std::atomic<uint64_t>, kBuckets.size() + 1>, kEndpoints.size()> buckets{};
        std::array<std::atomic<uint64_t>, kEndpoints.size()> micros{};
    };
    std::vector<std::unique_ptr<Shard>> shards_;
    std::atomic<int64_t> connections_{0};
};

}  // namespace server
