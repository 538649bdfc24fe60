/*
 * Toggles a trigger area on a half-second clock, with attack and size supplied by InitData.
 */
#include "battle/SkillFeiLaiYunHuoKeng.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"

BW_COMPONENT(SkillFeiLaiYunHuoKeng);

void SkillFeiLaiYunHuoKeng::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TotleTime", TotleTime);
    v("circollider", circollider);
}

void SkillFeiLaiYunHuoKeng::InitData(const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
}

void SkillFeiLaiYunHuoKeng::Update() {
    TotleTime += time().DeltaTime();
    // With 0.2 s frames the sum reaches 0.6 on the third frame and the area switches then; the
    // reset drops the extra 0.1, so switches are never closer than 0.5 s.
    if (TotleTime < 0.5f) return;
    TotleTime = 0;
    // Every switch back on gives the enemies inside a fresh contact.
    if (circollider) circollider->SetEnabled(!circollider->Enabled());
}
