/*
 * Moves a spinning bullet along a fixed direction until its timer removes it. Initdata must run
 * first: it sets the direction, opens the movement through isStart and starts the timer.
 */
#include "battle/CTaiJiZhenZiDan.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(CTaiJiZhenZiDan);

void CTaiJiZhenZiDan::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetDir", TargetDir);
    v("isStart", isStart);
    v("AllDirction", AllDirction);
}

void CTaiJiZhenZiDan::Initdata(engine::Vec3 targetDir, const Skill& skill) {
    skilldata.attack2 = skill.attack2;
    skilldata.isSuperSkill = skill.isSuperSkill;
    TargetDir = targetDir;
    isStart = true;
    Invoke("DestroySelf", kLifetime, [this] { DestroySelf(); });
}

void CTaiJiZhenZiDan::DestroySelf() {
    if (!gameObject().RemovalPending()) GetWorld()->Destroy(&gameObject());
}

void CTaiJiZhenZiDan::Update() {
    const float dt = time().DeltaTime();
    // The spin is a fixed angle per frame, so a frame with no time must skip it; the movement
    // below scales with dt and stops by itself.
    if (dt > 0) transform().Rotate(kSpin);
    if (isStart) transform().Translate(TargetDir.Normalized() * (kSpeed * dt));
}
