/*
 * Moves an object in a straight line to a fixed point and removes it on arrival. InitData records
 * the start and target, turns the picture along the path and sets isMove, without which Update
 * does nothing. Update steps toward the target at Speed and clears isMove when it gets there.
 */
#include "battle/SkillQiGongZhang.h"

#include "engine/draw/SpriteRenderer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillQiGongZhang);

void SkillQiGongZhang::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetPos1", TargetPos1);
    v("Direction", Direction);
    v("BeginPos", BeginPos);
    v("TargetPos", TargetPos);
    v("Speed", Speed);
    v("isMove", isMove);
}

void SkillQiGongZhang::InitData(engine::Vec3 targetpos, const Skill& sdata) {
    BeginPos = transform().Position();
    TargetPos = targetpos;
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.repel = sdata.repel;
    // From x = 4 to a target at x = 1 this gives x = -3, so the picture is flipped below; a purely
    // vertical path (x = 0) is flipped too.
    Direction = (targetpos - BeginPos).xy();
    transform().SetRight(Direction);
    // Turned to face left the picture would stand on its head.
    if (auto* spr = gameObject().GetComponent<engine::SpriteRenderer>()) spr->flipY = Direction.x <= 0;
    isMove = true;
}

void SkillQiGongZhang::Update() {
    if (!isMove) return;
    const engine::Vec3 pos = engine::MoveTowards(transform().Position(), TargetPos, Speed * time().DeltaTime());
    transform().SetPosition(pos);
    if (pos == TargetPos) {
        isMove = false;
        GetWorld()->Destroy(&gameObject());
    }
}
