#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "data/TableFile.h"

// One upgrade step of one skill (table SkillUpJson). Percent fields raise or
// lower the skill's value by that share of it; flat fields add.
struct SkillUp {
    int32_t ID = 0;
    int32_t skillid = 0;
    std::string desript;
    int32_t count = 0;
    int32_t attackbuf = 0;
    int32_t cd = 0;
    int32_t ejection = 0;
    float aoe = 0;
    float staytime = 0;
    float decelerateval = 0;
    float deceleratetime = 0;
    float rotatespeed = 0;
    float poisontime = 0;
    float repel = 0;
    float frozen = 0;
    float hurtinterval = 0;
    bool isselect = true;

    std::shared_ptr<SkillUp> Clone() const { return std::make_shared<SkillUp>(*this); }
};

using SkillUpData = TableFile<SkillUp>;
