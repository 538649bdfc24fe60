#pragma once
#include <vector>

#include "battle/SkillBase.h"
#include "engine/core/Math.h"

namespace engine {
class TriggerArea;
}

// The flying sword (template "YuJianShu", tag "YuJianShu"). It flies
// straight at the first of its target points; every enemy it touches, aimed
// at or not, uses up one point and turns it toward the next. It is gone
// after its last point or 10 seconds, whichever comes first.
class SkillYuJianShu : public SkillBase {
public:
    std::vector<engine::Vec3> TargetPos;  // where the enemies stood at release
    engine::Vec2 Direction;

    // Copies attack, aoe and isSuperSkill and aims at the first point; an
    // empty list removes the sword at once.
    void InitData(const std::vector<engine::Vec3>& alltargetPos, const Skill& sdata);

    void Update() override;
    void OnTriggerEnter(engine::TriggerArea& other) override;
    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kSpeed = 5;     // world units per second
    static constexpr float kMaxLife = 10;  // seconds
};
