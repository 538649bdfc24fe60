/*
 * Keeps an object on the player while turning it, so that off-centre children sweep round. Start
 * looks up the player; InitData supplies attack, size and turning rate and sets IsStart, and until
 * then Update does nothing. Each Update follows the player first, then turns, then straightens the
 * flame.
 */
#include "battle/SkillLieHuoQiu.h"

#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(SkillLieHuoQiu);

void SkillLieHuoQiu::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("Player", Player);
    v("Fire", Fire);
    v("IsStart", IsStart);
}

void SkillLieHuoQiu::Start() { Player = GetWorld()->FindWithTag(Tags::Player); }

void SkillLieHuoQiu::InitData(const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    // A rotatespeed of 3 gives 180 degrees over 60 running frames, however long those frames last.
    skilldata.rotatespeed = sdata.rotatespeed;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
    IsStart = true;
}

void SkillLieHuoQiu::Update() {
    if (!IsStart) return;
    if (Player) transform().SetPosition(Player->transform().Position());
    // Degrees per frame, not per second; a paused game stands still.
    if (time().DeltaTime() > 0) transform().Rotate(skilldata.rotatespeed);
    // The flame stays upright while it circles.
    if (Fire) Fire->transform().SetRotation(0);
}
