#pragma once
#include <cstdint>

#include "data/TableFile.h"

// One rank of the skill strengthening screen (table SkillRankJson).
struct SkillRank {
    int32_t attackbuf = 0;
    float crtbuf = 0;
    float crtdagbuf = 0;
    float cdbuf = 0;
    int32_t cost = 0;
    int32_t level = 0;
};

using SkillRankData = TableFile<SkillRank>;
