/*
 * Flies an arrow in a straight line until its head touches an enemy, then stops it and lets the
 * burst play. InitData fixes the direction and the longest life, Update moves the arrow, and
 * Strike ends the flight with a shorter removal delay. IsBox separates the two phases: once it is
 * set, Update does nothing more.
 */
#include "battle/CSkillHanBingJian.h"

#include "battle/IceArrowParts.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(CSkillHanBingJian);

void CSkillHanBingJian::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("Target", Target);
    v("Direction", Direction);
    v("Tail", Tail);
    v("IsBox", IsBox);
    v("Bao", Bao);
}

void CSkillHanBingJian::Awake() { head_ = IceArrowParts::Head(gameObject()); }

void CSkillHanBingJian::InitData(engine::Vec3 targetpos, const Skill& sdata) {
    GetWorld()->Destroy(&gameObject(), kMaxLife);
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.frozen = sdata.frozen;
    Target = targetpos;
    transform().SetLocalScale({sdata.aoe, sdata.aoe, 1});
    Direction = (targetpos - transform().Position()).xy();
    transform().SetRight(Direction);
}

void CSkillHanBingJian::Update() {
    if (IsBox) return;
    // The touch is tested before the move, so the arrow stays where it hit and does not advance in
    // that frame.
    if (IceArrowParts::HeadTouchesEnemy(head_.Get())) {
        Strike();
        return;
    }
    const engine::Vec2 step = Direction.Normalized() * (kSpeed * time().DeltaTime());
    transform().Translate({step, 0});
}

void CSkillHanBingJian::Strike() {
    IsBox = true;
    if (Bao) Bao->Play("bao");
    IceArrowParts::Burst(gameObject(), Tail.Get());
    GetWorld()->Destroy(&gameObject(), 0.5f);
}
