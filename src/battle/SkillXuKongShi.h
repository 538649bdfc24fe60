#pragma once
#include "battle/SkillBase.h"
#include "engine/core/Handle.h"

namespace engine {
class CircleTrigger;
}

// The void stone (templates "XuKongShi" and "CXuKongShi", tag "XuKongShi").
// It lies where it was dropped for `staytime` seconds; its area switches on
// and off every half second, so an enemy standing in it is hit once a second.
class SkillXuKongShi : public SkillBase {
public:
    float TotleTime = 0;
    engine::Handle<engine::CircleTrigger> circollider;  // set in the template

    // Copies attack, aoe and staytime, takes its size and its lifetime.
    void InitData(const Skill& data);

    void Update() override;
    void Fields(engine::FieldVisitor& v) override;
};
