#pragma once
#include <cstdint>
#include <memory>

#include "data/TableFile.h"

// One wave (table RushEnemyJson). `enemy` counts down as the wave spawns.
struct RushEnemy {
    int32_t wave = 0;
    int32_t enemy = 0;
    float rushspeed = 0;

    std::shared_ptr<RushEnemy> Clone() const { return std::make_shared<RushEnemy>(*this); }
};

using RushEnemyData = TableFile<RushEnemy>;
