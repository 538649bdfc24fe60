#pragma once
#include <vector>

#include "battle/SkillBase.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {
class BoxTrigger;
class Sprite;
}  // namespace engine

// The Tai Chi array (template "tajizhen", tag "TaiJiZhen"): one object for
// the whole battle that turns under the hero's feet. Its area switches every
// `hurtinterval` seconds, so an enemy standing on it is hit once every two
// intervals.
class Skill_TaiJiZhen : public SkillBase {
public:
    engine::Handle<engine::GameObject> Player;
    bool isStart = false;
    engine::Handle<engine::BoxTrigger> TJBox;  // set in the template
    float TotleTime = 0;
    std::vector<engine::Vec3> AllDirction;  // stays empty: the director fires the bullets

    // Copies attack, aoe and hurtinterval and takes its size; calling it
    // again refreshes the same array.
    void InitData(const Skill& sdata);
    // Tai Chi bullets ("taijizhenzidan") from the array along AllDirction,
    // count2 of them at most. Nothing calls it: the super form's bullets come
    // from the director.
    void ReleaseZiDan();

    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& v) override;

    // How far below the hero's centre the array lies (under the feet).
    static constexpr float kBelowHero = 1.27f;

private:
    // The template's picture, kept when the first InitData runs.
    const engine::Sprite* normalSprite = nullptr;
};
