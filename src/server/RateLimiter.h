#pragma once
#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Token buckets by key (an address, an account): each key may spend `burst`
// at once and earns `per_second` back. Safe to use from any thread. Keys
// whose bucket has filled up again are forgotten, so the map stays small.
class RateLimiter {
public:
    // per_second <= 0: no limit.
    RateLimiter(double per_second, double burst);

    // Takes one token of `key`; false (and nothing taken) when it has none.
    bool Take(std::string_view key);
    // Seconds until `key` has a token again (at least 1), for Retry-After.
    int RetryAfterSeconds() const;
    bool Limits() const { return per_second_ > 0; }

private:
    using Clock = std::chrono::steady_clock;
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    struct alignas(64) Shard {
        std::mutex lock;
        std::unordered_map<std::string, Bucket> buckets;
        Clock::time_point pruned;
    };
    double per_second_;
    double burst_;
    std::array<Shard, 16> shards_;
};

// The request limits of the whole server, from the settings.
struct Limits {
    RateLimiter logins;        // per address
    RateLimiter new_accounts;  // per address
    RateLimiter writes;        // per account
};

}  // namespace server
