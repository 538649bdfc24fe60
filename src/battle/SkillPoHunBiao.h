#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Math.h"

// The soul dart (templates "PoHunBiao", tag "PoHunBiao", and "CPoHunBiao",
// tag "CPoHunBiao"). It spins and flies straight on through every enemy in
// its way for 3 seconds. The normal dart slows what it hits; the super dart
// hits harder, past defence.
class SkillPoHunBiao : public SkillBase {
public:
    engine::Vec3 TargetDir;
    bool isStart = false;
    bool isFenlei = false;  // not used

    // Copies attack, aoe, deceleratetime, decelerateval, isSuperSkill and
    // attack2, takes its direction and its 3-second life.
    void InitData(engine::Vec3 targetDir, const Skill& data);
    void DestroyObj();

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kSpeed = 5;     // world units per second
    static constexpr float kSpin = 20;     // degrees per frame
    static constexpr float kLifetime = 3;  // seconds
};
