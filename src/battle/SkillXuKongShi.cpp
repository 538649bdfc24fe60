/*
 * Toggles an object's trigger area on a half-second clock, which runs without waiting for
 * InitData, while InitData gives the numbers, size and lifetime.
 */
#include "battle/SkillXuKongShi.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillXuKongShi);

void SkillXuKongShi::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TotleTime", TotleTime);
    v("circollider", circollider);
}

void SkillXuKongShi::InitData(const Skill& data) {
    skilldata.attack = data.attack;
    skilldata.aoe = data.aoe;
    skilldata.staytime = data.staytime;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
    // With a staytime of 3 seconds the area switches about six times before the object goes.
    GetWorld()->Destroy(&gameObject(), skilldata.staytime);
}

void SkillXuKongShi::Update() {
    TotleTime += time().DeltaTime();
    if (TotleTime < 0.5f) return;
    // Starting again from zero drops any overshoot, and a long frame still gives a single switch.
    TotleTime = 0;
    // Every switch back on gives the enemies inside a fresh contact.
    if (circollider) circollider->SetEnabled(!circollider->Enabled());
}
