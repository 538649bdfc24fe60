#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
class AnimationPlayer;
class SpriteRenderer;
}  // namespace engine

// The falling meteor (template "FeiLaiYun"). It falls from above the hero
// straight onto its landing point and leaves a burning crater ("HuoKeng")
// there for `staytime` seconds. The meteor itself deals no damage.
class SkillFeiLaiYun : public SkillBase {
public:
    bool isStart = false;
    engine::Vec3 TargetPos;
    engine::Vec2 Direction;
    engine::Handle<engine::AnimationPlayer> anim;  // set in the template
    float Speed = 8;                               // world units per second
    engine::Handle<engine::SpriteRenderer> spr;
    engine::Handle<engine::GameObject> HuoKeng;  // not used: the crater comes from its template by name

    // Copies attack and staytime, aims at the landing point and starts falling.
    void InitData(engine::Vec3 targetPos, const Skill& sdata);

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

protected:
    // The template of the crater left on landing.
    virtual const char* CraterPerfab() const { return "HuoKeng"; }
};
