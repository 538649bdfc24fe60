#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battle/DamageMeter.h"

// What one simulated battle came to, and its JSON line.
struct BattleResult {
    struct SkillState {
        int32_t id = 0;
        std::string name;
        int32_t lv = 0;
        bool super = false;
    };

    int32_t chapter = 0;
    uint64_t seed = 0;
    std::string player = "bot";  // "bot" or "idle"
    bool won = false;
    // "GameSucess", "GameFail", or "time limit" when neither came in time.
    std::string ended;
    double seconds = 0;  // battle time (game seconds)
    int32_t kills = 0;
    int32_t level = 0;
    // The most living enemies on screen at once in the first 15 seconds.
    int32_t enemiesSeen = 0;
    // The least hit points the hero had, as a share of its most (1: never hurt).
    double lowestHp = 1;
    std::vector<SkillState> skills;  // the skills owned at the end, in table order
    DamageBook damage;
    int64_t frames = 0;
    uint64_t hash = 0;  // BattleStateHash of the end state
    double wallSeconds = 0;

    // One line of JSON, keys in a fixed order; numbers printed with fixed
    // decimals, so equal battles give equal lines but for "wall_seconds".
    std::string ToJson() const;
};

// A state hash as 16 hexadecimal digits (JSON numbers lose its low bits).
std::string HashText(uint64_t hash);

// The summary line of several battles.
std::string SummaryJson(const std::vector<BattleResult>& results, double wallSeconds);
