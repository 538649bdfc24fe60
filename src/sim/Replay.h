#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "record/BattleRecord.h"
#include "sim/SimProfile.h"

namespace engine {
class ResourceStore;
}

// Plays a recorded battle again, headless: from the ticket's seed, chapter
// and starting account it opens the battle as the chapter list does and
// feeds every recorded frame's time step, direction and choices through the
// battle's input step (BattleInput), the same place the live battle took
// them. The verdict is a win only when the replayed battle is won.
struct ReplayJob {
    uint64_t seed = 0;
    int32_t level = 0;  // the ticket's level: what the win reports (GameData::ReportedLevel)
    SimProfile start;   // the account when the ticket was made
    std::vector<uint8_t> record;
    RecordLimits limits;
    const ConfigTables* tables = nullptr;  // read once by the caller; nullptr: from the store
};

struct ReplayResult {
    bool win = false;
    std::string code;  // a refusal's code ("record_diverged", ...); empty for a win
    std::string detail;
    int32_t kills = 0;
    int32_t heroLevel = 0;
    double seconds = 0;  // game seconds
    int64_t frames = 0;  // frames played up to the battle's end
    uint64_t hash = 0;   // BattleStateHash at the end
    bool lost = false;   // the replayed battle ended in a loss (code record_not_won)
};

ReplayResult ReplayBattle(engine::ResourceStore& store, const ReplayJob& job);
