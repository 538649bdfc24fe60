#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
class TriggerArea;
}

// The ice arrow (template "HanBingJian", tag "HanBingJian"). It flies
// straight toward the point its enemy stood on when it was loosed; at the
// first enemy its head touches it stops and bursts into frost: its circular
// area comes on and freezes every enemy inside, and half a second later the
// arrow is gone.
//
// The head is the child "Head" with an untagged trigger area: it only tells
// the arrow where to stop, so the struck enemy is frozen once, by the burst,
// like everyone else inside it.
class SkillHanBingjJian : public SkillBase {
public:
    engine::Vec3 TargetPos;
    engine::Vec2 Direction;
    engine::Handle<engine::GameObject> Tail;  // the trail, set in the template
    bool IsBox = false;                       // true once it has struck

    // Copies attack, aoe and frozen, takes its size and aims at `target`.
    void InitData(engine::Vec3 target, const Skill& sdata);

    void Awake() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    // Speed in world units per second, and how long an arrow that strikes
    // nothing flies before it goes.
    static constexpr float kSpeed = 5;
    static constexpr float kMaxLife = 10;

private:
    void Strike();
    engine::Handle<engine::TriggerArea> head_;
};
