#pragma once
#include <cstdint>

namespace engine {

// The one seedable random source of the game. Every random draw of a battle
// goes through it, so the same seed and the same input play the same battle.
// The draws are our own arithmetic (not <random>'s distributions), so a seed
// gives the same numbers on every compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint64_t Next();                     // 64 random bits
    int Range(int minval, int maxval);        // [minval, maxval), minval when the range is empty
    float Range(float minval, float maxval);  // [minval, maxval], both bounds reachable

private:
    std::uint64_t s_[4];
};

// The process-wide source behind Util's random operations.
Random& Rng();

}  // namespace engine
