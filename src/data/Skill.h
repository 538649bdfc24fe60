#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "data/TableFile.h"

// One skill of the hero (table SkillJson). The player's owned-skill list holds
// clones of these; a battle raises their levels and values in place.
struct Skill {
    int32_t ID = 0;
    std::string name;
    std::string descript;
    int32_t lv = 0;
    int32_t attack = 0;
    float aoe = 0;
    int32_t critical = 0;
    float criticalval = 0;
    std::string perfab;
    std::string icon;
    std::string bind;
    int32_t count = 0;
    float cd = 0;
    int32_t ejection = 0;
    float staytime = 0;
    float decelerateval = 0;
    float deceleratetime = 0;
    float rotatespeed = 0;
    float poisontime = 0;
    float repel = 0;
    float frozen = 0;
    float hurtinterval = 0;
    int32_t count2 = 0;
    int32_t attack2 = 0;
    int32_t defdown = 0;
    bool ishave = false;
    bool isSuperSkill = false;

    // A new record with every field copied.
    std::shared_ptr<Skill> Clone() const { return std::make_shared<Skill>(*this); }
};

using SkillData = TableFile<Skill>;
