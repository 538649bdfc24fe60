#pragma once
#include <vector>

#include "battle/SkillBase.h"
#include "engine/core/Math.h"

namespace engine {
class TriggerArea;
}

// The curving flying sword of the super form (template "CYuJianShu", tag
// "YuJianShu"). It flies one curved path onto its one target point and is
// gone there, at the latest 5 seconds after release. It does not bounce:
// enemies it passes take its damage through its tag, and it ignores them.
class CSkillYuJianShu : public SkillBase {
public:
    std::vector<engine::Vec3> TargetPos;
    engine::Vec2 Direction;  // not used
    engine::Vec2 MidPos;     // the curve's control point
    float percentspeed = 0;  // share of the way per second
    float speed = 8;         // world units per second along the straight line
    float percent = 0;       // share of the way flown, 0 to 1
    bool isstart = false;

    // Copies attack, aoe and isSuperSkill, draws the control point and starts.
    void InitData(const std::vector<engine::Vec3>& alltargetPos, const Skill& sdata);

    void Update() override;
    void OnTriggerEnter(engine::TriggerArea& other) override;
    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kMaxLife = 5;  // seconds
};
