/*
 * Spins an object and carries it along a fixed direction until a timer removes it. InitData
 * supplies the hit numbers and direction, sets isStart and starts the timer. Before that, Update
 * only spins the object in place.
 */
#include "battle/SkillPoHunBiao.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillPoHunBiao);

void SkillPoHunBiao::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetDir", TargetDir);
    v("isStart", isStart);
    v("isFenlei", isFenlei);
}

void SkillPoHunBiao::InitData(engine::Vec3 targetDir, const Skill& data) {
    skilldata.attack = data.attack;
    skilldata.aoe = data.aoe;
    skilldata.deceleratetime = data.deceleratetime;
    skilldata.decelerateval = data.decelerateval;
    skilldata.isSuperSkill = data.isSuperSkill;
    skilldata.attack2 = data.attack2;
    // Only the direction counts: Update normalizes it, so {2, 0, 0} and {9, 0, 0} fly alike.
    TargetDir = targetDir;
    isStart = true;
    // At kSpeed 5 these 3 seconds carry the dart about 15 units.
    Invoke("DestroyObj", kLifetime, [this] { DestroyObj(); });
}

void SkillPoHunBiao::DestroyObj() { GetWorld()->Destroy(&gameObject()); }

void SkillPoHunBiao::Update() {
    const float dt = time().DeltaTime();
    // The spin is per frame; a paused game stands still.
    if (dt > 0) transform().Rotate(kSpin);
    if (isStart) transform().Translate(TargetDir.Normalized() * (kSpeed * dt));
}
