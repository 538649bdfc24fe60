/*
 * Limits how often a key may act, without a timer: Take works out what a bucket has earned since
 * its last visit. Keys are spread by hash over shards with a mutex each, so threads contend only
 * within a shard.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace server {

// A burst below 1 would cap buckets under the one token that Take needs, refusing every call.
RateLimiter::RateLimiter(double per_second, double burst) : per_second_(per_second), burst_(std::max(burst, 1.0)) {}

bool RateLimiter::Take(std::string_view key) {
    if (per_second_ <= 0) return true;
    Shard& shard = shards_[std::hash<std::string_view>()(key) % shards_.size()];
    auto now = Clock::now();
    std::lock_guard<std::mutex> lock(shard.lock);
    // Now and then, forget the keys that are full again: they behave as new ones.
    if (shard.buckets.size() > 1024 && now - shard.pruned > std::chrono::seconds(1)) {
        shard.pruned = now;
        for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
            double earned = std::chrono::duration<double>(now - it->second.at).count() * per_second_;
            it = it->second.tokens + earned >= burst_ ? shard.buckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = shard.buckets.try_emplace(std::string(key), Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // At 0.5 a second, 0.2 tokens become 1.2 after two seconds; taking one leaves 0.2.
        b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.at).count() * per_second_);
        b.at = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

int RateLimiter::RetryAfterSeconds() const {
    if (per_second_ <= 0) return 1;
    // Counts from an empty bucket: 0.3 a second gives 4.
    return std::max(1, static_cast<int>(std::ceil(1.0 / per_second_)));
}

}  // namespace server
