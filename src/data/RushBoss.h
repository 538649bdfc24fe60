#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// One boss appearance (table RushBossJson): the boss enemy `Boss` comes when
// the count of spawned enemies reaches `Value`.
struct RushBoss {
    int32_t Value = 0;
    std::string Res;
    int32_t Boss = 0;
};

using RushBossData = TableFile<RushBoss>;
