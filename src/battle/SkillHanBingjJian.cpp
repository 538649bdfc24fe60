/*
 * Flies an object along a fixed heading until its head touches an enemy, then holds it still while
 * its burst plays out. Awake finds the head, InitData fills in the numbers and heading, and Update
 * either moves the object or calls Strike. IsBox marks the change from flight to burst, and once
 * it is set Update does nothing more.
 */
#include "battle/SkillHanBingjJian.h"

#include "battle/IceArrowParts.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillHanBingjJian);

void SkillHanBingjJian::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetPos", TargetPos);
    v("Direction", Direction);
    v("Tail", Tail);
    v("IsBox", IsBox);
}

void SkillHanBingjJian::Awake() { head_ = IceArrowParts::Head(gameObject()); }

void SkillHanBingjJian::InitData(engine::Vec3 target, const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.frozen = sdata.frozen;
    TargetPos = target;
    transform().SetLocalScale({sdata.aoe, sdata.aoe, 1});
    Direction = (target - transform().Position()).xy();
    transform().SetRight(Direction);
    // An arrow that strikes nothing does not fly on for the rest of the battle.
    GetWorld()->Destroy(&gameObject(), kMaxLife);
}

void SkillHanBingjJian::Update() {
    if (IsBox) return;
    // The head is tested before the step, so the arrow does not move on in the frame it strikes.
    if (IceArrowParts::HeadTouchesEnemy(head_.Get())) {
        Strike();
        return;
    }
    const engine::Vec2 step = Direction.Normalized() * (kSpeed * time().DeltaTime());
    transform().Translate({step, 0});
}

void SkillHanBingjJian::Strike() {
    // Makes Update return early from now on, so the burst cannot be started a second time.
    IsBox = true;
    // The frost picture, when the template has one.
    if (engine::GameObject* bao = gameObject().Find("Bao"))
        if (auto* player = bao->GetComponent<engine::AnimationPlayer>()) player->Play("bao");
    IceArrowParts::Burst(gameObject(), Tail.Get());
    GetWorld()->Destroy(&gameObject(), 0.5f);
}
