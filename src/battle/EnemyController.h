#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "battle/EnemyState.h"
#include "data/Enemy.h"
#include "data/Skill.h"
#include "data/SuperProp.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {
class AnimationPlayer;
class FloatingTexts;
class NavAgent;
class SpriteRenderer;
class Template;
class TriggerArea;
}  // namespace engine
class PlayerController;

// An enemy or a boss (tag "Enemy" or "Boss"). It chases the hero, hits it at
// its attack interval while the two touch, takes damage from the hero's
// blade and from every skill effect by the tag of the object that touches
// it, suffers freezing, knock-back, slowing and poison, shows floating damage
// numbers, and on death counts the kill, fires EnmeyDie and leaves an
// experience gem and sometimes a prop behind.
class EnemyController final : public engine::Component {
public:
    // What every frame reads comes first, side by side, right after what
    // every component has.
    bool IsDie = false;
    bool IsBingDong = false;  // frozen
    bool IsHouTui = false;    // being knocked back

private:
    // The object's own agent and picture for the every-frame routine, read
    // from their handles again whenever the object's components change (a
    // removed component changes them too), so a frame need not ask the
    // handles whether they still live.
    std::uint32_t ownVersion_ = 0;
    engine::NavAgent* ownAgent_ = nullptr;
    engine::SpriteRenderer* ownSpr_ = nullptr;

public:
    engine::Handle<engine::GameObject> player;
    engine::Handle<PlayerController> PlayerCollider;  // the hero while the two touch
    int32_t Hp = 0;
    int32_t FullHp = 0;                          // hit points at the start, for how heavy a hit looks
    int32_t attack = 0;                          // damage per hit on the hero, before its reduction
    float move = 0;                              // hundredths of a world unit per second
    int32_t defense = 0;                         // damage reduction factor, set on the template
    float attackspeed = 0;                       // seconds of contact between two hits on the hero
    const engine::Template* HurtText = nullptr;  // the floating damage number (set in the template)
    // The battle's floating texts ("HurtTexts") that draw numbers of HurtText's
    // look; found at the first hit. Without them a number is an object of its own.
    engine::Handle<engine::FloatingTexts> hurtTexts;
    engine::Handle<engine::NavAgent> agent;
    engine::Handle<engine::SpriteRenderer> spr;
    engine::Handle<engine::AnimationPlayer> animator;
    float TotleTime = 0;       // contact time gathered toward the next hit on the hero
    engine::Vec3 HouTuiDir;    // knock-back velocity per second
    int32_t ZhongDuCount = 0;  // poison ticks to deal
    int32_t DuShangHai = 0;    // damage per poison tick
    int32_t curzhongducount = 0;
    EnemyState curstate = EnemyState::None;

    void InitData(const Enemy& data);

    // Damage handlers, one per source.
    void BeYuJianShuSkillAttack(int32_t attack);
    void BeHanBingJianAttack(int32_t attack);
    void BeQiGongZhangAttack(int32_t attack);
    void BeLieHuoQiuAttack(int32_t attack);
    void BeTaiJiZhenAttack(int32_t attack);
    void BePoHunBiaoAttack(int32_t attack);
    void BeFeiLaiYunAttack(int32_t attack);
    void BeXuKongShiAttack(int32_t attack);
    void BeTianLeiYinAttack(int32_t attack);
    void BeAttackByTaiJiZhenZiDan(int32_t attack);
    void BeAttackByCPohunBiao(int32_t attack);
    void BeAttacked();  // the hero's blade

    // Ends of the timed states, and one poison tick (scheduled by these names).
    void BackMoveSpeed();
    void StopHouTui();
    void JieDong();
    void BeDuTanJueAttack();

    void AttackEnemy();
    // Knocked straight away from `from` by `distance` units over `seconds`
    // (the hero's revive); a frozen enemy flies too.
    void PushBack(engine::Vec3 from, float distance, float seconds);
    // A hit taking at least this percentage of the full hit points shows large and yellow.
    static constexpr int64_t kHeavyHitPercent = 30;
    static constexpr engine::Color kHeavyHitColor{1.0f, 0.85f, 0.29f, 1.0f};  // #ffd84a
    std::shared_ptr<Skill> GetSkill(int32_t id);
    std::shared_ptr<SuperProp> GetPropFromID(int32_t id);
    void ShowHurt(int32_t hurt);
    void Die();
    void PlayResolveEnemyState(std::string_view animname);

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::TriggerArea& other) override;
    void OnTriggerExit(engine::TriggerArea& other) override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    // The update routine: chase, face, hit the hero, be knocked back.
    // `fromSearch` when the agent's path search runs it.
    void UpdateRoutine(bool fromSearch);
    // attack - trunc(attack * defense).
    int32_t WithDefense(int32_t attack) const;
    // Takes `damage`, shows it and dies at 0 hit points.
    void TakeDamage(int32_t damage);
    void Play(std::string_view state);
    void SetAnimationSpeed(float speed);
    void KeepOwn();  // brings ownAgent_ and ownSpr_ up to date
    int searchListener_ = 0;
    bool hurtTextsLooked_ = false;
};
