/*
 * Keeps an object under the player, turning it and toggling its trigger area at a set interval.
 * Start finds the player; InitData supplies the numbers and picture and sets isStart, without
 * which Update does nothing. InitData can run again with changed numbers, and the toggle clock
 * carries on where it was. ReleaseZiDan stands apart and spawns bullets from AllDirction and
 * skilldata.
 */
#include "battle/Skill_TaiJiZhen.h"

#include <algorithm>

#include "battle/CTaiJiZhenZiDan.h"
#include "data/LoadResources.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(Skill_TaiJiZhen);

void Skill_TaiJiZhen::Fields(engine::FieldVisitor& v) {
    SkillBase::Fields(v);
    v("Player", Player);
    v("isStart", isStart);
    v("TJBox", TJBox);
    v("TotleTime", TotleTime);
    v("AllDirction", AllDirction);
}

void Skill_TaiJiZhen::Start() { Player = GetWorld()->FindWithTag(Tags::Player); }

void Skill_TaiJiZhen::InitData(const Skill& sdata) {
    skilldata.attack = sdata.attack;
    skilldata.aoe = sdata.aoe;
    skilldata.hurtinterval = sdata.hurtinterval;
    transform().SetLocalScale({skilldata.aoe, skilldata.aoe, 1});
    // The super form shows the gold-edged array, the normal form the
    // template's own picture again.
    if (auto* spr = gameObject().GetComponent<engine::SpriteRenderer>()) {
        // Kept once only, since on a later call the renderer may already show the gold picture.
        if (!normalSprite) normalSprite = spr->sprite;
        const engine::Sprite* gold =
            sdata.isSuperSkill ? LoadResources::LoadSprite(*GetWorld(), "sprites/fx/tajizhen_super") : nullptr;
        // gold is null for the normal form and also when the gold picture yields nothing, so both
        // end up with the normal one.
        spr->sprite = gold ? gold : normalSprite;
    }
    isStart = true;
}

void Skill_TaiJiZhen::Update() {
    if (!isStart) return;
    if (Player) transform().SetPosition(Player->transform().Position() - engine::Vec3{0, kBelowHero, 0});
    const float dt = time().DeltaTime();
    // One degree per frame; a paused game stands still.
    if (dt > 0) transform().Rotate(1);
    TotleTime += dt;
    // An interval of 0 would toggle the area every frame.
    if (TotleTime >= skilldata.hurtinterval) {
        TotleTime = 0;
        if (TJBox) TJBox->SetEnabled(!TJBox->Enabled());
    }
}

void Skill_TaiJiZhen::ReleaseZiDan() {
    // A negative count2 becomes 0 before the cast, which would otherwise turn it into a huge
    // size_t. With 8 directions and a count2 of 5, n is 5.
    const size_t n = std::min(AllDirction.size(), static_cast<size_t>(std::max(skilldata.count2, 0)));
    for (size_t i = 0; i < n; ++i) {
        engine::GameObject* obj =
            GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), "taijizhenzidan"), transform().Position());
        if (!obj) return;
        if (auto* bullet = obj->GetComponent<CTaiJiZhenZiDan>()) bullet->Initdata(AllDirction[i], skilldata);
    }
}
