#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"
#include "engine/scene/GameObject.h"

// One orbiting fire ball (templates "LieHuoqiu" and "CLieHuoQiu", tag
// "LieHuoQiu"). The object sits on the hero and turns; its flame and its
// area lie off centre, so they circle the hero. It lives until the next
// release replaces the set.
class SkillLieHuoQiu : public SkillBase {
public:
    engine::Handle<engine::GameObject> Player;
    engine::Handle<engine::GameObject> Fire;  // the flame picture, set in the template
    bool IsStart = false;

    // Copies attack, aoe and rotatespeed, takes its size and starts turning.
    void InitData(const Skill& sdata);

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
