#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"

namespace engine {
class CircleTrigger;
}

// The burning crater the meteor leaves (template "HuoKeng", tag "FeiLaiYun").
// Its area switches on and off every half second, so an enemy standing in it
// burns once a second. The meteor decides how long it lasts.
class SkillFeiLaiYunHuoKeng : public SkillBase {
public:
    float TotleTime = 0;
    engine::Handle<engine::CircleTrigger> circollider;  // set in the template

    // Copies attack and aoe from the meteor's own numbers and takes its size.
    void InitData(const Skill& sdata);

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
