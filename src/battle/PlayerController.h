#pragma once
#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class AnimationPlayer;
class SpriteRenderer;
class TriggerArea;
}  // namespace engine
class EnemyController;
class VirtualController;

// The hero (tag "Player"): its combat values, hit points with a bar above its
// head, a blade swing every 3 seconds, regeneration every second, the hits
// it takes from enemies with a dodge roll, and the experience gems it
// collects.
class PlayerController : public engine::Component {
public:
    // Hit points; setting them also resizes the bar (when HP is not 0). No clamping.
    int32_t Hp() const { return hp_; }
    void SetHp(int32_t value);

    float Defened = 0;    // damage reduction in percent
    float Crt = 0;        // critical rate (not read in battle)
    float Miss = 0;       // dodge chance in percent
    float CD = 0;         // cool-down reduction (not read in battle)
    int32_t Healthy = 0;  // hit points regenerated every second
    int32_t HealLv = 0;   // hit points restored on each level-up
    float ExpBuf = 0;     // experience bonus (not read in battle)
    float Exp = 0;        // starting experience of the battle
    int32_t Attack = 0;   // damage dealt by the blade

    // Movement speed; setting it also sets the joystick's.
    float Speed() const { return speed_; }
    void SetSpeed(float value);

    float CurGameExp = 0;                                  // experience gathered in this battle
    engine::Handle<engine::SpriteRenderer> HpSp;           // the coloured strip of the bar
    engine::Handle<engine::AnimationPlayer> animator;      // the body
    engine::Handle<engine::AnimationPlayer> animatorhurt;  // the hit effect
    engine::Handle<VirtualController> playcontroller;      // the joystick
    engine::Handle<engine::AnimationPlayer> AnimHeal;      // the healing effect
    int32_t HP = 1000;                                     // maximum hit points

    // Copies the hero's values for this battle from GameData::UserData.
    void InitData();
    void BeAttack(EnemyController* enemy);
    void HpHuiFu();        // regeneration tick
    void AttackEnemy();    // blade swing
    void HuiFuFromProp();  // the healing effect after a healing prop

    // Back from a lost battle: full hit points, kReviveGuard seconds in which
    // no hit lands (the body blinks), and the enemies within kPushRadius
    // knocked out of reach.
    void Revive();
    bool Invulnerable() const { return guardLeft_ > 0; }
    float GuardLeft() const { return guardLeft_; }
    static constexpr float kReviveGuard = 2.0f;  // game seconds
    static constexpr float kBlinkHz = 8.0f;      // alpha 0.4 <-> 1, eight times a second
    static constexpr float kBlinkAlpha = 0.4f;
    static constexpr float kPushRadius = 5.0f;    // world units around the hero
    static constexpr float kPushDistance = 5.0f;  // how far they fly
    static constexpr float kPushSeconds = 0.25f;

    void Awake() override;
    void Start() override;
    void Update() override;  // walks or stands as the joystick says
    void OnTriggerEnter(engine::TriggerArea& other) override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void Blink();  // the body's alpha while guarded
    int32_t hp_ = 1000;
    float speed_ = 1;
    float guardLeft_ = 0;
    float guardAge_ = 0;
};
