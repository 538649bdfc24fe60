/*
 * Flies an object in a straight line to a fixed point and, on arrival, swaps it for a crater.
 * InitData must run first, because it sets the target and the isStart flag that lets Update move
 * anything. On arrival Update clears the flag, spawns the crater, hands it skilldata and removes
 * this object.
 */
#include "battle/SkillFeiLaiYun.h"

#include "battle/SkillFeiLaiYunHuoKeng.h"
#include "data/LoadResources.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillFeiLaiYun);

void SkillFeiLaiYun::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("isStart", isStart);
    v("TargetPos", TargetPos);
    v("Direction", Direction);
    v("anim", anim);
    v("Speed", Speed);
    v("spr", spr);
    v("HuoKeng", HuoKeng);
}

void SkillFeiLaiYun::InitData(engine::Vec3 targetPos, const Skill& sdata) {
    // aoe is not copied, so skilldata.aoe keeps this object's own value, which later sizes the
    // crater.
    skilldata.attack = sdata.attack;
    skilldata.staytime = sdata.staytime;
    TargetPos = targetPos;
    Direction = (targetPos - transform().Position()).xy();
    transform().SetRight(Direction);
    if (anim) anim->Play("Move");
    isStart = true;
}

void SkillFeiLaiYun::Update() {
    if (!isStart) return;
    const engine::Vec3 pos = engine::MoveTowards(transform().Position(), TargetPos, Speed * time().DeltaTime());
    transform().SetPosition(pos);
    // The exact comparison relies on MoveTowards ending on TargetPos itself instead of
    // overshooting it.
    if (pos != TargetPos) return;

    // Landed: the crater takes over the meteor's numbers (its aoe is this template's).
    isStart = false;
    engine::GameObject* crater =
        GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), CraterPerfab()), TargetPos + engine::Vec3{0, 0.5f, 0});
    if (crater) {
        if (auto* keng = crater->GetComponent<SkillFeiLaiYunHuoKeng>()) keng->InitData(skilldata);
        GetWorld()->Destroy(crater, skilldata.staytime);
    }
    GetWorld()->Destroy(&gameObject());
}
