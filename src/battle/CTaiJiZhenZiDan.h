#pragma once
#include <vector>

#include "battle/SkillBase.h"
#include "engine/core/Math.h"

// The Tai Chi bullet of the super Tai Chi array (template "taijizhenzidan",
// tag "TaiJiZhenZiDan"). It spins and flies straight on for 10 seconds,
// through every enemy in its way; each takes its attack2 in full.
class CTaiJiZhenZiDan : public SkillBase {
public:
    engine::Vec3 TargetDir;
    bool isStart = false;
    std::vector<engine::Vec3> AllDirction;  // not used

    // Copies attack2 and isSuperSkill, takes its direction and its 10-second life.
    void Initdata(engine::Vec3 targetDir, const Skill& skill);
    // Removes the bullet if it is still there.
    void DestroySelf();

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kSpeed = 10;     // world units per second
    static constexpr float kSpin = 20;      // degrees per frame
    static constexpr float kLifetime = 10;  // seconds
};
