/*
 * Drives one enemy from its set-up to its death: it chases the hero, attacks while they touch,
 * takes damage and leaves drops. The agent stands still until InitData supplies the numbers; then
 * UpdateRoutine steers the chase and OnTriggerEnter sorts contacts by tag. Hits go through
 * TakeDamage, while poison lowers Hp in its own timed call, and both lead to Die. Freeze,
 * knock-back, slowdown and poison start on contact and are ended by named Invoke callbacks. IsDie
 * halts the chase and the attacks.
 */
#include "battle/EnemyController.h"

#include <string>

#include "battle/BattleSound.h"
#include "battle/CommonPropItem.h"
#include "battle/PlayerController.h"
#include "battle/PropItem.h"
#include "battle/SkillBase.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/Util.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/FloatingTexts.h"
#include "engine/draw/SpriteRenderer.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

BW_COMPONENT(EnemyController);

namespace {
constexpr float kTimeTolerance = 1e-4f;

// The tags of the skill effects an enemy reacts to; every other tag (other
// enemies, gems, ...) is let by without a look at the object.
constexpr std::string_view kEffectTags[] = {
    Tags::YuJianShu, Tags::HanBingJian, Tags::QiGongZhang, Tags::LieHuoQiu,      Tags::TaiJiZhen,  Tags::PoHunBiao,
    Tags::DuTanJue,  Tags::FeiLaiYun,   Tags::XuKongShi,   Tags::TaiJiZhenZiDan, Tags::CPoHunBiao,
};

// A new effect tag needs an entry in the list above as well as a branch in OnTriggerEnter; without
// the entry the contact is dropped before the branches are reached.
bool IsEffectTag(std::string_view tag) {
    for (std::string_view t : kEffectTags)
        if (t == tag) return true;
    return false;
}
}  // namespace

void EnemyController::Fields(engine::FieldVisitor& v) {
    v("Hp", Hp);
    v("attack", attack);
    v("move", move);
    v("defense", defense);
    v("attackspeed", attackspeed);
    v("HurtText", HurtText);
}

void EnemyController::Awake() {
    player = GetWorld()->FindWithTag(Tags::Player);
    spr = gameObject().GetComponent<engine::SpriteRenderer>();
    animator = gameObject().GetComponent<engine::AnimationPlayer>();
    agent = gameObject().GetComponent<engine::NavAgent>();
    if (agent) {
        agent->canMove = false;  // until InitData
        // A path search also refreshes the destination through this listener, so the chase does
        // not depend on Update alone.
        searchListener_ = agent->onSearchPath.Add([this] { UpdateRoutine(true); });
    }
}

// The listener captures this component, so it must be taken off the agent before the component
// goes.
void EnemyController::OnDestroy() {
    if (agent && searchListener_) agent->onSearchPath.Remove(searchListener_);
    searchListener_ = 0;
}

// FullHp keeps the starting hit points; ShowHurt measures heavy hits against it while Hp falls.
void EnemyController::InitData(const Enemy& data) {
    Hp = data.hp;
    FullHp = data.hp;
    attack = data.attack;
    move = data.move;
    attackspeed = data.attackspeed;
    if (agent) {
        // A move of 100 means a maxSpeed of 1. BackMoveSpeed repeats this division to end a
        // slowdown, so the two must change together.
        agent->maxSpeed = move / 100;
        agent->canMove = true;
    }
}

void EnemyController::Update() { UpdateRoutine(false); }

// Keeps plain pointers to the agent and the sprite, so the handles need not be resolved in each
// call. They are fetched again when the object's component version changes, so call this before
// using ownAgent_ or ownSpr_.
void EnemyController::KeepOwn() {
    const std::uint32_t version = gameObject().ComponentsVersion();
    if (version == ownVersion_) return;
    ownVersion_ = version;
    ownAgent_ = agent.Get();
    ownSpr_ = spr.Get();
}

// A path search only needs the chase and the facing; contact time and the
// knock-back advance once per frame, so a frame with a search does not count
// its time twice.
void EnemyController::UpdateRoutine(bool fromSearch) {
    if (IsDie) return;
    engine::Vec3 pos = transform().Position();
    if (player) {
        engine::Vec3 hero = player->transform().Position();
        KeepOwn();
        if (ownAgent_) ownAgent_->destination = hero;
        if (ownSpr_) ownSpr_->flipX = hero.x > pos.x;
    }
    if (fromSearch) return;
    const float dt = time().DeltaTime();
    if (PlayerCollider) {
        if (IsBingDong) return;  // a frozen enemy neither hits nor flies back
        // Contact time grows only while the hero is touched. Leaving contact does not clear it, so
        // a later contact goes on from the time already gathered; an attack or PushBack sets it
        // back to 0.
        TotleTime += dt;
        // A hair of tolerance, so that 75 frames of 0.02 s make the 1.5 s they are.
        if (TotleTime + kTimeTolerance >= attackspeed) {
            TotleTime = 0;
            AttackEnemy();
        }
    }
    if (IsHouTui) transform().SetPosition(transform().Position() + HouTuiDir * dt);
}

// The tag alone decides what a contact means. The hero is only remembered here, and UpdateRoutine
// times the attacks; the blade takes its damage from the hero, and skill effects bring their
// numbers in their SkillBase.
void EnemyController::OnTriggerEnter(engine::TriggerArea& other) {
    engine::GameObject& obj = other.gameObject();
    const std::string& tag = obj.Tag();
    if (tag == Tags::Player) {
        PlayerCollider = obj.GetComponent<PlayerController>();
        return;
    }
    if (tag == Tags::Dao) {
        BeAttacked();
        return;
    }
    if (!IsEffectTag(tag)) return;
    // A skill effect: its numbers come from its own SkillBase.
    SkillBase* effect = obj.GetComponent<SkillBase>();
    if (!effect) return;
    const Skill& skill = effect->skilldata;
    if (tag == Tags::YuJianShu) {
        BeYuJianShuSkillAttack(skill.attack);
    } else if (tag == Tags::HanBingJian) {
        // The frozen state is set before the damage, so PlayResolveEnemyState already refuses the
        // hurt animation. Speed 0 then holds the frozen pose until JieDong restores the speed.
        IsBingDong = true;
        curstate = EnemyState::BingDong;
        BeHanBingJianAttack(skill.attack);
        Play("BingDong");
        SetAnimationSpeed(0);
        if (agent) agent->canMove = false;
        Invoke("JieDong", skill.frozen, [this] { JieDong(); });
    } else if (tag == Tags::QiGongZhang) {
        if (agent) agent->canMove = false;
        engine::Vec3 hero = player ? player->transform().Position() : transform().Position();
        // This vector is used as a velocity: an enemy 2 units from the hero is pushed at 2 units
        // per second, which makes 1 unit if repel is 0.5 seconds.
        HouTuiDir = transform().Position() - hero;  // not normalised: the farther, the faster
        IsHouTui = true;
        Invoke("StopHouTui", skill.repel, [this] { StopHouTui(); });
        BeQiGongZhangAttack(skill.attack);
    } else if (tag == Tags::LieHuoQiu) {
        BeLieHuoQiuAttack(skill.attack);
    } else if (tag == Tags::TaiJiZhen) {
        BeTaiJiZhenAttack(skill.attack);
    } else if (tag == Tags::PoHunBiao) {
        BePoHunBiaoAttack(skill.attack);
        // decelerateval replaces the speed outright and is not a share of it; BackMoveSpeed later
        // works the normal speed out again from move.
        if (agent) agent->maxSpeed = skill.decelerateval;
        SetAnimationSpeed(0.5f);
        Invoke("BackMoveSpeed", skill.deceleratetime, [this] { BackMoveSpeed(); });
    } else if (tag == Tags::TianLeiYin) {
        // The thunder strike deals its damage by a direct call.
    } else if (tag == Tags::DuTanJue) {
        Play("ZhongDu");
        // Poison damage is stored as it comes, without WithDefense. The poison time serves as the
        // number of ticks, one per second, and its fraction is cut off: 3.9 gives 3 ticks.
        DuShangHai = skill.attack;
        ZhongDuCount = static_cast<int32_t>(skill.poisontime);
        Invoke("BeDuTanJueAttack", 1, [this] { BeDuTanJueAttack(); });
    } else if (tag == Tags::FeiLaiYun) {
        BeFeiLaiYunAttack(skill.attack);
    } else if (tag == Tags::XuKongShi) {
        BeXuKongShiAttack(skill.attack);
    } else if (tag == Tags::TaiJiZhenZiDan) {
        // The bullet's Initdata copies attack2 and not attack, so this branch has to read attack2.
        BeAttackByTaiJiZhenZiDan(skill.attack2);
    } else if (tag == Tags::CPoHunBiao) {
        BeAttackByCPohunBiao(skill.attack);
    }
}

void EnemyController::OnTriggerExit(engine::TriggerArea& other) {
    // With the collider handle empty, UpdateRoutine stops counting contact time and AttackEnemy
    // has nobody to hit.
    if (other.gameObject().CompareTag(Tags::Player)) PlayerCollider.Reset();
}

// --- damage ---

int32_t EnemyController::WithDefense(int32_t value) const {
    // Defence is the share of the damage that is held off, and the cast cuts that share down to a
    // whole number. With defense 0.25, a hit of 7 loses 1 (from 1.75) and deals 6.
    return value - static_cast<int32_t>(static_cast<float>(value) * static_cast<float>(defense));
}

// The number is shown before Die, while the enemy is still there to carry it. Hp may drop below 0
// and is not clamped, so the damage meter sees the full hit.
void EnemyController::TakeDamage(int32_t damage) {
    Hp -= damage;
    ShowHurt(damage);
    if (Hp <= 0) Die();
}

void EnemyController::BeYuJianShuSkillAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeHanBingJianAttack(int32_t value) {
    // No hurt animation: the freeze plays its own.
    TakeDamage(WithDefense(value));
}

void EnemyController::BeQiGongZhangAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeLieHuoQiuAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeTaiJiZhenAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BePoHunBiaoAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeFeiLaiYunAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeXuKongShiAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

// OnTriggerEnter does not call this. The loss therefore falls outside the contact booking, and
// DamageMeter assigns it to thunder in LateUpdate.
void EnemyController::BeTianLeiYinAttack(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(WithDefense(value));
}

void EnemyController::BeAttackByTaiJiZhenZiDan(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(value);  // the bullet ignores defence
}

void EnemyController::BeAttackByCPohunBiao(int32_t value) {
    PlayResolveEnemyState("Hurt");
    TakeDamage(value);  // the super dart ignores defence
}

// The blade deals the hero's present Attack without defence. If the hero is gone the damage is 0,
// which still shows as a number.
void EnemyController::BeAttacked() {
    Play("Hurt");
    PlayerController* hero = player ? player->GetComponent<PlayerController>() : nullptr;
    TakeDamage(hero ? hero->Attack : 0);
}

// The argument is not read; the hurt animation is the only one played. A frozen enemy is left out
// because a hit would replace its frozen pose.
void EnemyController::PlayResolveEnemyState(std::string_view) {
    if (curstate == EnemyState::None || curstate == EnemyState::JianSu || curstate == EnemyState::JiTui) Play("Hurt");
}

// --- timed states ---

void EnemyController::BeDuTanJueAttack() {
    // Each call deals one tick and books the next. With a ZhongDuCount of 3, the ticks fall 1, 2
    // and 3 seconds after the touch, and the call at 4 seconds clears the counters.
    if (curzhongducount < ZhongDuCount) {
        Hp -= DuShangHai;
        ShowHurt(DuShangHai);
        if (Hp <= 0) {
            // A killing tick returns before the counter moves; DamageMeter relies on this when it
            // recognises a death by poison.
            Die();
            return;
        }
        curzhongducount += 1;
        Invoke("BeDuTanJueAttack", 1, [this] { BeDuTanJueAttack(); });
    } else {
        curzhongducount = 0;
        ZhongDuCount = 0;
        Play("Idel");
    }
}

void EnemyController::JieDong() {
    IsBingDong = false;
    curstate = EnemyState::None;
    SetAnimationSpeed(1);
    if (agent) agent->canMove = true;
    // Play skips states the animator lacks, so an enemy without a Move state still leaves the
    // frozen pose for Idel.
    Play("Idel");
    Play("Move");
}

void EnemyController::StopHouTui() {
    // Hands the movement back to the agent, which was held still so that the chase would not work
    // against the push.
    if (agent) agent->canMove = true;
    IsHouTui = false;
}

void EnemyController::BackMoveSpeed() {
    if (agent) agent->maxSpeed = move / 100;
    SetAnimationSpeed(1);
}

// --- the hero ---

void EnemyController::AttackEnemy() {
    if (PlayerCollider) PlayerCollider->BeAttack(this);
}

// Pushes the enemy straight away from a point at a constant speed that covers `distance` in
// `seconds`. From 3 units away, a push of 1.5 in 0.5 seconds gives 3 units per second. The early
// return also keeps the division by seconds valid.
void EnemyController::PushBack(engine::Vec3 from, float distance, float seconds) {
    if (IsDie || seconds <= 0) return;
    engine::Vec3 away = transform().Position() - from;
    // Only the direction in the plane counts, so the push leaves the enemy's depth unchanged.
    away.z = 0;
    float length = away.Length();
    if (length < 1e-4f) {
        away = {1, 0, 0};  // right on the hero: any way out
        length = 1;
    }
    HouTuiDir = away * (distance / seconds / length);
    IsHouTui = true;
    TotleTime = 0;  // the next hit needs a full interval of contact again
    if (agent) agent->canMove = false;
    // A stop still pending from an earlier push would cut this one short, so it is cancelled
    // first.
    CancelInvoke("StopHouTui");
    Invoke("StopHouTui", seconds, [this] { StopHouTui(); });
}

std::shared_ptr<Skill> EnemyController::GetSkill(int32_t id) {
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ID == id) return s;
    return nullptr;
}

// Looks up by the skill the prop belongs to, not by an id of the prop itself; the result is null
// when no record matches.
std::shared_ptr<SuperProp> EnemyController::GetPropFromID(int32_t id) {
    for (const auto& p : GameData::AllProp)
        if (p && p->superskillid == id) return p;
    return nullptr;
}

// --- what shows ---

void EnemyController::ShowHurt(int32_t hurt) {
    if (!HurtText) return;
    if (!hurtTextsLooked_) {
        // Set before the search, so a scene without a HurtTexts object is searched only once per
        // enemy.
        hurtTextsLooked_ = true;
        if (engine::GameObject* texts = GetWorld()->Find("HurtTexts"))
            hurtTexts = texts->GetComponent<engine::FloatingTexts>();
    }
    // The number rises from 0.6 above the enemy and goes with it.
    // A heavy hit stands out: yellow and 36 px instead of 30.
    const bool heavy = FullHp > 0 && int64_t{hurt} * 100 >= kHeavyHitPercent * FullHp;
    // The shared text drawer serves only enemies whose HurtText is the template it was set up
    // with; for others a separate number object is made below.
    if (hurtTexts && hurtTexts->templ == HurtText) {
        if (heavy) hurtTexts->Add(gameObject(), {0, 0.6f}, std::to_string(hurt), kHeavyHitColor, 36.0f / 30.0f);
        else hurtTexts->Add(gameObject(), {0, 0.6f}, std::to_string(hurt));
        return;
    }
    // The number is made a child of the enemy, so it follows the enemy's movement; its place is
    // then set relative to that parent.
    engine::GameObject* number = GetWorld()->Instantiate(HurtText, transform().Position(), 0, &gameObject());
    if (!number) return;
    number->transform().SetLocalPosition({0, 0.6f, 0});
    number->SetActive(true);
    if (auto* text = number->GetComponent<engine::Text>()) {
        text->text = std::to_string(hurt);
        if (heavy) {
            text->color = kHeavyHitColor;
            text->fontSize = 36;
        }
    }
    GetWorld()->Destroy(number, 1);
}

void EnemyController::Play(std::string_view state) {
    // A dead boss keeps sinking whatever hits it still takes.
    if (IsDie && state != "Die") return;
    // A missing animation is passed over quietly, so callers can ask for states that some enemies
    // do not have.
    if (animator && animator->HasState(state)) animator->Play(state);
}

void EnemyController::SetAnimationSpeed(float speed) {
    if (animator) animator->speed = speed;
}

// --- death ---

void EnemyController::Die() {
    if (IsDie) return;
    // Set before anything else happens, so a further hit, or a listener of the death event that
    // deals damage, cannot count the kill or roll the drops again.
    IsDie = true;
    GameData::KillEnemyCount += 1;
    GameData::UserLoginData.role_data.LingHun += 1;
    PlayYinXiao(YinXiao::Hit);
    EventManager::Fire(EventType::EnmeyDie);

    const engine::Vec3 pos = transform().Position();
    // An experience gem, six times in ten.
    if (Util::GetRandombl(60)) GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), "JingYan"), pos);

    // A common prop, once in a hundred; each drops at most once per battle.
    if (Util::GetRandombl(1) && !GameData::Commonprop.empty()) {
        // The result is used directly as an index, so this relies on the upper bound being
        // excluded.
        const int32_t k = Util::GetRandomValue(0, static_cast<int32_t>(GameData::Commonprop.size()));
        // Holds its own share of the record, so the dropped item can still receive it whatever
        // happens to the list.
        std::shared_ptr<CommonProp> record = GameData::Commonprop[k];
        const char* perfab = nullptr;
        switch (record->rare) {
            case 3: perfab = "ZiProp"; break;
            case 2: perfab = "LanProp"; break;
            case 1: perfab = "LveProp"; break;
            default: break;  // a rarity without a template drops nothing
        }
        if (perfab) {
            if (engine::GameObject* drop = GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), perfab), pos))
                if (auto* item = drop->GetComponent<CommonPropItem>()) item->InitData(record);
            // Taking the record out of the pool is what limits it to one drop. A rarity without a
            // template leaves its record in the pool.
            GameData::Commonprop.erase(GameData::Commonprop.begin() + k);
        }
    }

    // A boss drops the super prop of the first fully upgraded skill whose prop
    // has not dropped yet in this battle.
    if (gameObject().CompareTag(Tags::Boss)) {
        for (auto& [key, steps] : GameData::SkillExpLv) {
            if (!steps.empty() || GameData::isHaveSprop.Get(key, false)) continue;
            // Marked before the lookups, so a skill without a prop record is passed over by the
            // next boss and does not block the skills after it.
            GameData::isHaveSprop[key] = true;
            std::shared_ptr<Skill> skill = GetSkill(key);
            std::shared_ptr<SuperProp> prop = GetPropFromID(key);
            // Without a prop record there is nothing to pick up.
            if (prop)
                if (engine::GameObject* drop = GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), "propitem"), pos))
                    if (auto* item = drop->GetComponent<PropItem>()) item->InitData(skill, prop);
            // One boss settles one skill at most; the next boss goes on with the next skill that
            // qualifies.
            break;
        }
    }

    if (gameObject().CompareTag(Tags::Enemy)) {
        // The puff of smoke it leaves (removes itself when it has played).
        GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), "DiePuff"), pos);
        // A normal enemy is removed without a delay, so the puff is a separate object placed where
        // it stood.
        GetWorld()->Destroy(&gameObject());
    } else if (gameObject().CompareTag(Tags::Boss)) {
        Play("Die");
        // The body stays for 2 more seconds; with its trigger box off it makes no new contacts in
        // that time.
        if (auto* box = gameObject().GetComponent<engine::BoxTrigger>()) box->SetEnabled(false);
        if (agent) agent->canMove = false;  // it sinks where it fell
        GetWorld()->Destroy(&gameObject(), 2);
    }
}
