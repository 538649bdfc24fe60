#include "battle/CHuoKeng.h"

#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Time.h"

BW_COMPONENT(CHuoKeng);

void CHuoKeng::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TotleTime", TotleTime);
    v("circollider", circollider);
}

void CHuoKeng::InitData(const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
}

void CHuoKeng::Update() {
    TotleTime += engine::Time::DeltaTime();
    if (TotleTime < 0.5f) return;
    TotleTime = 0;
    // Every switch back on gives the enemies inside a fresh contact.
    if (circollider) circollider->SetEnabled(!circollider->Enabled());
}
