#pragma once
#include <cstdint>

#include "data/TableFile.h"

// One battle level (table FightLvJson): the level ends at TotleLv experience.
struct FightExp {
    int32_t Lv = 0;
    int32_t TotleLv = 0;
};

using FightExpData = TableFile<FightExp>;
