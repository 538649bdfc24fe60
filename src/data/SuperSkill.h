#pragma once
#include <cstdint>
#include <string>

#include "data/TableFile.h"

// The super form of one skill (table SuperSkillJson), applied once when its
// super prop is equipped. Every number is an integer here.
struct SuperSkill {
    int32_t ID = 0;
    std::string skillid;
    std::string desript;
    int32_t count = 0;
    int32_t attackbuf = 0;
    int32_t cd = 0;
    int32_t ejection = 0;
    int32_t aoe = 0;
    int32_t staytime = 0;
    int32_t decelerateval = 0;
    int32_t deceleratetime = 0;
    int32_t rotatespeed = 0;
    int32_t poisontime = 0;
    int32_t repel = 0;
    int32_t frozen = 0;
    int32_t hurtinterval = 0;
    int32_t count2 = 0;
    int32_t attack2 = 0;
    int32_t defdown = 0;
};

using SuperSkillData = TableFile<SuperSkill>;
