#pragma once
#include <cstdint>

#include "data/TableFile.h"

// One skill attribute row (table SkillAttributeJson).
struct SkillAttribute {
    int32_t skillid = 0;
    int32_t suipianid = 0;
    int32_t lv = 0;
};

using SkillAttributeData = TableFile<SkillAttribute>;
