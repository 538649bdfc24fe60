/*
 * InitData carries out the whole effect: it copies the numbers, hits the enemy and schedules the
 * object's own removal.
 */
#include "battle/SkiillTianLeiYin.h"

#include "battle/EnemyController.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkiillTianLeiYin);

void SkiillTianLeiYin::Fields(engine::FieldVisitor& v) { SkillBase::Fields(v); }

void SkiillTianLeiYin::InitData(engine::Handle<EnemyController> enemy, const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    if (!enemy) {
        GetWorld()->Destroy(&gameObject());
        return;
    }
    // The strike reads the copy, so skilldata must be filled before this call.
    enemy->BeTianLeiYinAttack(skilldata.attack);
    GetWorld()->Destroy(&gameObject(), 1);
}
