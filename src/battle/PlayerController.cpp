/*
 * Runs the hero's side of a battle from two repeating timers, the frame update and trigger
 * contacts. Awake copies the battle values before Start schedules swings and regeneration and
 * announces the starting experience. Damage, regeneration and revival change hit points through
 * SetHp, which keeps the bar in step. A fatal hit sets the time scale to 0 and fires GameFail;
 * Revive refills the hit points and starts the guard but leaves the time scale as it is.
 */
#include "battle/PlayerController.h"

#include <cmath>

#include "battle/BattleSound.h"
#include "battle/EnemyController.h"
#include "battle/SkillBase.h"
#include "battle/VirtualController.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/Util.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

BW_COMPONENT(PlayerController);

void PlayerController::Fields(engine::FieldVisitor& v) {
    v("HpSp", HpSp);
    v("animator", animator);
    v("animatorhurt", animatorhurt);
    v("playcontroller", playcontroller);
    v("AnimHeal", AnimHeal);
    v("HP", HP);
}

void PlayerController::SetHp(int32_t value) {
    hp_ = value;
    // The casts keep the fraction: 250 of 1000 hit points scale the strip to 0.25, where integer
    // division would give 0.
    if (HP != 0 && HpSp) HpSp->transform().SetLocalScale({static_cast<float>(hp_) / static_cast<float>(HP), 1, 1});
}

void PlayerController::SetSpeed(float value) {
    speed_ = value;
    if (playcontroller) playcontroller->Speed = value;
}

void PlayerController::InitData() {
    const Player& data = GameData::UserData;
    // HP comes first because SetHp divides by it to size the bar.
    HP = data.Hp;
    SetHp(data.Hp);
    Attack = data.Attack;
    Defened = data.Defened;
    Crt = data.Crt;
    Miss = data.Miss;
    CD = data.CD;
    Healthy = data.Healthy;
    HealLv = data.HealLv;
    ExpBuf = data.ExpBuf;
    Exp = data.Exp;
    SetSpeed(data.Speed);
}

void PlayerController::Awake() { InitData(); }

void PlayerController::Start() {
    InvokeRepeating("AttackEnemy", 0, 3, [this] { AttackEnemy(); });
    InvokeRepeating("HpHuiFu", 0, 1, [this] { HpHuiFu(); });
    CurGameExp += Exp;
    EventManager::Fire(EventType::AddExp, CurGameExp);
}

void PlayerController::Update() {
    // Blink also runs on the frame that brings guardLeft_ to 0 or below, and that last call
    // restores full alpha.
    if (guardLeft_ > 0) {
        guardLeft_ -= time().DeltaTime();
        guardAge_ += time().DeltaTime();
        Blink();
    }
    // The body bobs while the hero moves; a swing runs to its end first.
    if (!animator || !playcontroller) return;
    const bool moving = playcontroller->Directon.x != 0 || playcontroller->Directon.y != 0;
    const std::string& state = animator->CurrentState();
    if (moving && state == "Idel") animator->Play("Move");
    else if (!moving && state == "Move") animator->Play("Idel");
}

void PlayerController::AttackEnemy() {
    // The swing sweeps the blade's "Dao" area; the enemies it enters take the damage.
    if (animator) animator->Play("Attack");
    PlayYinXiao(YinXiao::PuGong);
}

void PlayerController::HpHuiFu() {
    SetHp(Hp() + Healthy);
    // SetHp does not clamp, so the overshoot is cut here: 995 plus 10 becomes 1005, then 1000 when
    // HP is 1000.
    if (Hp() >= HP) SetHp(HP);
}

void PlayerController::BeAttack(EnemyController* enemy) {
    // A guarded hit ends before the dodge roll and the hit effect.
    if (!enemy || Invulnerable()) return;
    const int32_t roll = Util::GetRandomValue(1, 100);
    // With Miss at 15, a roll of 15 dodges and a roll of 16 is hit.
    if (static_cast<float>(roll) <= Miss) return;  // dodged
    if (animatorhurt) {
        animatorhurt->gameObject().SetActive(true);
        animatorhurt->Play("Attack");
    }
    const float attack = static_cast<float>(enemy->attack);
    // The cast drops the fraction: attack 50 against Defened 25 gives 50 - 12.5 = 37.5, so 37 hit
    // points are lost.
    const int32_t damage = static_cast<int32_t>(attack + (Defened / -100.0f) * attack);
    SetHp(Hp() - damage);
    if (Hp() <= 0) {
        time().SetTimeScale(0);
        EventManager::Fire(EventType::GameFail);
    }
}

void PlayerController::Revive() {
    SetHp(HP);
    // Both guard values must be set before Blink reads them; an age of 0 starts the wave in its
    // dim half, so the body dims at once.
    guardLeft_ = kReviveGuard;
    guardAge_ = 0;
    Blink();
    if (AnimHeal) AnimHeal->Play("HuiFu");
    // Everyone close enough to touch the hero again is knocked away from it.
    const engine::Vec3 at = transform().Position();
    for (std::string_view tag : {Tags::Enemy, Tags::Boss})
        for (engine::GameObject* obj : GetWorld()->FindAllWithTag(tag)) {
            auto* enemy = obj->GetComponent<EnemyController>();
            if (!enemy || enemy->IsDie) continue;
            if (engine::Distance2D(obj->transform().Position(), at) <= kPushRadius)
                enemy->PushBack(at, kPushDistance, kPushSeconds);
        }
}

void PlayerController::Blink() {
    engine::SpriteRenderer* body = animator ? animator->gameObject().GetComponent<engine::SpriteRenderer>() : nullptr;
    if (!body) return;
    // A square wave: the first half of each 1/8 s dim, the second half full.
    const bool dim = guardLeft_ > 0 && std::fmod(guardAge_ * kBlinkHz, 1.0f) < 0.5f;
    // At age 0.05 s the phase is 0.4 and the body is dim; at 0.1 s it is 0.8 and the body is full.
    body->color.a = dim ? kBlinkAlpha : 1.0f;
}

void PlayerController::HuiFuFromProp() {
    if (AnimHeal) AnimHeal->Play("HuiFu");
}

void PlayerController::OnTriggerEnter(engine::TriggerArea& other) {
    engine::GameObject& obj = other.gameObject();
    // A gem already awaiting removal is skipped, so a further contact cannot count it twice.
    if (!obj.CompareTag(Tags::JingYan) || obj.RemovalPending()) return;
    CurGameExp += GameData::EeachExp;
    // The event carries the running total, not the gain from this gem.
    EventManager::Fire(EventType::AddExp, CurGameExp);
    GetWorld()->Destroy(&obj);
}
