#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One enemy or boss kind (table EnemyJson). Wave i spawns the record at
// position i; bosses are found by `id`.
struct Enemy {
    int32_t id = 0;
    std::string name;
    int32_t hp = 0;
    int32_t attack = 0;
    float attackspeed = 0;
    float move = 0;
    float defense = 0;
    std::string perfab;
};

using EnemyData = TableFile<Enemy>;
