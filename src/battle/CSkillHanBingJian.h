#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
class AnimationPlayer;
class TriggerArea;
}  // namespace engine

// The super ice arrow (template "CHanBingJian", tag "HanBingJian"): the
// normal ice arrow that plays its burst "bao" when it strikes and is gone
// after 10 seconds at the latest. Like the normal arrow it finds its enemy
// with the untagged area of its child "Head" and freezes through its burst.
class CSkillHanBingJian : public SkillBase {
public:
    engine::Vec3 Target;
    engine::Vec2 Direction;
    engine::Handle<engine::GameObject> Tail;      // the trail
    bool IsBox = false;                           // true once it has struck
    engine::Handle<engine::AnimationPlayer> Bao;  // the burst (may be absent)

    // Copies attack, aoe and frozen, takes its size, aims at `targetpos` and
    // lives at most 10 seconds.
    void InitData(engine::Vec3 targetpos, const Skill& sdata);

    void Awake() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    static constexpr float kSpeed = 5;
    static constexpr float kMaxLife = 10;

private:
    void Strike();
    engine::Handle<engine::TriggerArea> head_;
};
