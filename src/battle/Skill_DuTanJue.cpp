/*
 * Sets up a short-lived trigger area: InitData copies the numbers, sizes the object, enables the
 * area and schedules its removal.
 */
#include "battle/Skill_DuTanJue.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(Skill_DuTanJue);

void Skill_DuTanJue::Fields(engine::FieldVisitor& v) { SkillBase::Fields(v); }

void Skill_DuTanJue::InitData(const Skill& data) {
    skilldata.attack = data.attack;
    skilldata.aoe = data.aoe;
    skilldata.poisontime = data.poisontime;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
    // Enabled after the numbers and scale are set, so that contacts find both in place.
    if (auto* area = gameObject().GetComponent<engine::CircleTrigger>()) area->SetEnabled(true);
    GetWorld()->Destroy(&gameObject(), kLifetime);
}
