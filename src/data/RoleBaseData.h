#pragma once
#include <cstdint>

// The account's role record as the server sends it: currencies, the chapter
// reached, the hero's base values and the enemy modifiers.
struct RoleBaseData {
    int32_t LingHun = 0;
    int32_t TianCiQiYuanCount = 0;
    int32_t Gold = 0;
    int32_t EeachExp = 0;
    int32_t LingShi = 0;
    int32_t BaseExp = 0;
    float EnemyAttackSpeed = 0;
    int32_t CurChapterLv = 0;
    float BaseCrt = 0;
    float BaseExpBuf = 0;
    int32_t BaseAttack = 0;
    float BaseCD = 0;
    float EnemyMoveSpeed = 0;
    float BaseDefened = 0;
    float BaseMiss = 0;
    int32_t BaseHp = 0;
    int32_t BaseHealthy = 0;
    int32_t GetDimondCount = 0;
    int32_t BaseHealLv = 0;
    float BaseSpeed = 0;
};
