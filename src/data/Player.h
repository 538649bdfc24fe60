#pragma once
#include <cstdint>

#include "data/Skill.h"
#include "data/TableFile.h"

// The hero's base values for the next battle and the battle's skill list:
// one working clone per skill of the skill table, `ishave` marking the owned
// ones. The battle keeps pointers to these very records and reads their
// current values at each release.
struct Player {
    int32_t Hp = 0;
    float Defened = 0;
    float Crt = 0;
    float Speed = 0;
    float Miss = 0;
    float CD = 0;
    int32_t Healthy = 0;
    int32_t HealLv = 0;
    float ExpBuf = 0;
    float Exp = 0;
    int32_t Attack = 0;
    RecordList<Skill> HaveSkill;
};
