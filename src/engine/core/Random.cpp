/*
 * Spreads a 64-bit seed over four words of state and steps that state once per draw. The Range
 * overloads build on Next, so the order of calls decides which numbers a caller gets.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
    // SplitMix advances seed through its reference, so the four words differ. They cannot all be
    // zero, a state Next would never leave.
    for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**: small, fast and good enough for a game.
std::uint64_t Random::Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int Random::Range(int minval, int maxval) {
    // Returns before Next, so an empty range uses up no draw.
    if (maxval <= minval) return minval;
    // Subtracts in 64 bits, since the span of two ints can overflow int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxval) - minval);
    // The high half of the product lies in 0 to span - 1: a draw of 2^63 with span 10 picks 5.
    const std::uint64_t pick = static_cast<std::uint64_t>((static_cast<unsigned __int128>(Next()) * span) >> 64);
    return static_cast<int>(static_cast<std::int64_t>(minval) + static_cast<std::int64_t>(pick));
}

float Random::Range(float minval, float maxval) {
    // 24 bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    const float u = static_cast<float>(Next() >> 40) / 16777215.0f;
    return minval + (maxval - minval) * u;
}

Random& Rng() {
    static Random rng;
    return rng;
}

}  // namespace engine
