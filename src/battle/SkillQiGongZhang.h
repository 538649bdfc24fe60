#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Math.h"

// The palm wave (templates "QiGongZhang" and "CQiGongZhang", tag
// "QiGongZhang"). It travels straight from the hero to the point where its
// enemy stood and is gone there; every enemy it passes through is knocked back.
class SkillQiGongZhang : public SkillBase {
public:
    engine::Vec3 TargetPos1;  // not used
    engine::Vec2 Direction;
    engine::Vec3 BeginPos;  // where it started (kept only)
    engine::Vec3 TargetPos;
    float Speed = 8;  // world units per second
    bool isMove = false;

    // Copies attack, aoe and repel and sets off toward `targetpos`.
    void InitData(engine::Vec3 targetpos, const Skill& sdata);

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
