/*
 * Steers an object through a list of points, where touching enemies, not reaching the points,
 * moves the list on. InitData copies the list and sets the first heading, and Update flies along
 * the current heading. OnTriggerEnter drops the front point, then either turns toward the new
 * front or removes the object.
 */
#include "battle/SkillYuJianShu.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillYuJianShu);

void SkillYuJianShu::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("TargetPos", TargetPos);
    v("Direction", Direction);
}

void SkillYuJianShu::InitData(const std::vector<engine::Vec3>& alltargetPos, const Skill& sdata) {
    GetWorld()->Destroy(&gameObject(), kMaxLife);
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.isSuperSkill = sdata.isSuperSkill;
    // Guards the front() call below, which is undefined on an empty vector.
    if (alltargetPos.empty()) {
        GetWorld()->Destroy(&gameObject());
        return;
    }
    TargetPos = alltargetPos;
    Direction = (TargetPos.front() - transform().Position()).xy();
    transform().SetRight(Direction);
}

void SkillYuJianShu::Update() {
    const engine::Vec2 step = Direction.Normalized() * (kSpeed * time().DeltaTime());
    transform().Translate({step, 0});
}

void SkillYuJianShu::OnTriggerEnter(engine::TriggerArea& other) {
    const engine::GameObject& obj = other.gameObject();
    if (!obj.CompareTag(Tags::Enemy) && !obj.CompareTag(Tags::Boss)) return;
    // With three points, the first touch leaves two, the second leaves one, and the third empties
    // the list and ends the flight.
    if (!TargetPos.empty()) TargetPos.erase(TargetPos.begin());
    if (TargetPos.empty()) {
        GetWorld()->Destroy(&gameObject());
        return;
    }
    // Measured from where the sword is now, not from the point it was flying to.
    Direction = (TargetPos.front() - transform().Position()).xy();
    transform().SetRight(Direction);
}
