#pragma once
#include "battle/SkillBase.h"

// The poison pool (templates "DuTanJue" and "CDuTanJue", tag "DuTanJue"),
// placed under an enemy. Its circular area comes on when it is set up, so
// every enemy already inside is poisoned at once, and any that walk in within
// its 1.4 seconds.
class Skill_DuTanJue : public SkillBase {
public:
    // Copies attack, aoe and poisontime, takes its size, switches its area on.
    void InitData(const Skill& data);

    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kLifetime = 1.4f;  // seconds
};
