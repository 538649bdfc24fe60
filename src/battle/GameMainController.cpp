#include "battle/GameMainController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/BattleInput.h"
#include "battle/BattlePanel.h"
#include "battle/EnemyController.h"
#include "battle/MapFunction.h"
#include "battle/MapGridUpdate.h"
#include "battle/PlayerController.h"
#include "battle/VirtualController.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "data/LoadResources.h"
#include "data/SkillUpgrade.h"
#include "data/Util.h"
#include "engine/core/DetMath.h"
#include "engine/core/Log.h"
#include "engine/draw/Camera.h"
#include "engine/input/Input.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

BW_COMPONENT(GameMainController);

namespace {
// Where the battle panel sits in the scene, when the scene names none.
constexpr const char* kFightViewPath = "Canvas/FightView";
// The most enemies and bosses alive at once.
constexpr size_t kMaxEnemies = 100;
// Enemies farther than this from the hero are brought back near it.
constexpr float kRegroupDistance = 14;

int32_t Trunc(float v) { return static_cast<int32_t>(v); }

void SetText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (label) label->text = text;
}
}  // namespace

void GameMainController::Fields(engine::FieldVisitor& v) {
    v("AllPlayer", AllPlayer);
    v("mapgridupdate", mapgridupdate);
    v("AllMapFunction", AllMapFunction);
    v("virtualcontrl", virtualcontrl);
    v("Fightview", Fightview);
    v("EnemyCount", EnemyCount);
    v("WaveCountText", WaveCountText);
}

engine::Vec3 GameMainController::PlayerPosition() const {
    return player ? player->transform().Position() : engine::Vec3{};
}

// --- the scene opens ---

void GameMainController::Awake() {
    if (!Fightview)
        if (engine::GameObject* panel = GetWorld()->Find(kFightViewPath)) Fightview = panel->GetComponent<BattlePanel>();

    // Keep the hero of the weapon in use; the others leave the scene.
    const auto& weapons = GameData::WeaponInfoData;
    int chosen = -1;
    for (size_t i = 0; i < weapons.size() && i < AllPlayer.size(); ++i)
        if (weapons[i].used && chosen < 0) chosen = static_cast<int>(i);
    // An account with no weapon in use plays with the first hero rather than none.
    if (chosen < 0 && !AllPlayer.empty()) chosen = 0;
    for (size_t i = 0; i < AllPlayer.size(); ++i) {
        engine::GameObject* hero = AllPlayer[i].Get();
        if (!hero) continue;
        if (static_cast<int>(i) != chosen) {
            // Hidden at once, so no other hero starts or is found by the tag "Player".
            hero->SetActive(false);
            GetWorld()->Destroy(hero);
            continue;
        }
        player = hero;
        if (mapgridupdate) mapgridupdate->SetPlayer(hero);
        if (virtualcontrl) virtualcontrl->SetPlayer(hero);
        if (Fightview) Fightview->SetPlayer(hero->GetComponent<PlayerController>());
        for (auto& tile : AllMapFunction)
            if (tile) tile->SetPlayer(hero);
    }
    if (player)
        if (engine::Camera* camera = engine::Camera::Main(*GetWorld())) {
            camera->target = player;
            camera->SnapToTarget();
        }

    WaveCount = &GameData::WaveCount;
    TotleEnemyCount = 0;
    for (const auto& wave : *WaveCount)
        if (wave) TotleEnemyCount += wave->enemy;
    engine::Log("总个数 = " + std::to_string(TotleEnemyCount));

    EventManager::Subscriber(EventType::SkillChang, Handler(this, &GameMainController::SkillChang));
    EventManager::Subscriber(EventType::EnmeyDie, Handler(this, &GameMainController::EnemyDieCallBak));
}

void GameMainController::OnDestroy() {
    EventManager::UnSubscriber(EventType::SkillChang, Handler(this, &GameMainController::SkillChang));
    EventManager::UnSubscriber(EventType::EnmeyDie, Handler(this, &GameMainController::EnemyDieCallBak));
}

void GameMainController::Start() {
    AllDirction.clear();
    for (int i = 0; i < 12; ++i) {
        float s, c;
        engine::SinCosDeg(static_cast<float>(i * 30), s, c);
        AllDirction.push_back({c, s, 0});
    }
    AllDirction2 = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (engine::Vec3 d : {engine::Vec3{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}})
        AllDirction2.push_back(d.Normalized());

    if (WaveCount && !WaveCount->empty()) Invoke("BothEnemy", (*WaveCount)[0]->rushspeed, [this] { BothEnemy(); });
}

// --- spawning ---

namespace {
// The chapter that scales the enemies: the account's current one, not the one picked.
const Chapter* ScalingChapter() {
    const auto& chapters = GameData::AllChapter;
    if (chapters.empty()) return nullptr;
    int i = GameData::UserLoginData.role_data.CurChapterLv - 1;
    i = std::clamp(i, 0, static_cast<int>(chapters.size()) - 1);
    return chapters[i].get();
}

// A random point near the hero for a boss or a straggler: integers in
// [trunc(px) - 5, trunc(px) + 5) and [trunc(py) - 10, trunc(py) + 10).
engine::Vec3 NearHero(engine::Vec3 hero) {
    const int32_t hx = Trunc(hero.x), hy = Trunc(hero.y);
    const int32_t x = Util::GetRandomValue(hx - 5, hx + 5);
    const int32_t y = Util::GetRandomValue(hy - 10, hy + 10);
    return {static_cast<float>(x), static_cast<float>(y), 0};
}
}  // namespace

void GameMainController::BothEnemy() {
    RemoveDieEnemy();
    if (!WaveCount) return;
    auto firstWave = [this]() -> int {
        for (size_t k = 0; k < WaveCount->size(); ++k)
            if ((*WaveCount)[k]->enemy > 0) return static_cast<int>(k);
        return -1;
    };

    // Too many alive: wait one interval of the current wave and try again.
    if (AllEnemy.size() >= kMaxEnemies) {
        int k = firstWave();
        if (k < 0) return;  // spawning is over
        Invoke("BothEnemy", (*WaveCount)[k]->rushspeed, [this] { BothEnemy(); });
        return;
    }

    int k = firstWave();
    if (k < 0) return;  // spawning is over
    RushEnemy& wave = *(*WaveCount)[k];
    SetText(WaveCountText, "第" + std::to_string(k + 1) + "波");
    wave.enemy -= 1;

    // The enemy kind of wave k is the enemy record at position k, scaled by the chapter.
    const auto& kinds = GameData::AllEnemy;
    if (kinds.empty()) return;
    const Enemy& kind = *kinds[std::min(static_cast<size_t>(k), kinds.size() - 1)];
    Enemy data = kind;
    if (const Chapter* c = ScalingChapter()) {
        data.attack = Trunc(c->attack * static_cast<float>(kind.attack));
        data.hp = Trunc(c->hp * static_cast<float>(kind.hp));
        data.move = kind.move * c->move;
    }
    const float modifier = GameData::UserLoginData.role_data.EnemyAttackSpeed;
    data.attackspeed = kind.attackspeed + kind.attackspeed * (modifier / 100);

    // Placed around the hero, never within 2.5 units in x and 5 in y at once.
    const engine::Vec3 hero = PlayerPosition();
    const float px = hero.x, py = hero.y;
    const float x = Util::GetRandomValue(px - 5, px + 5);
    float y;
    if (x > px - 2.5f && x < px + 2.5f) {
        const int32_t r = Util::GetRandomValue(1, 3);
        y = r == 1 ? Util::GetRandomValue(py + 5, py + 10) : Util::GetRandomValue(py - 10, py - 5);
    } else {
        y = Util::GetRandomValue(py - 10, py + 10);
    }

    engine::GameObject* obj = GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), kind.perfab), {x, y, 0});
    EnemyController* enemy = obj ? obj->GetComponent<EnemyController>() : nullptr;
    if (!enemy) {
        // An enemy without its template never comes, so the battle does not wait for it.
        if (obj) GetWorld()->Destroy(obj);
        TotleEnemyCount -= 1;
        engine::Log("no enemy template \"" + kind.perfab + "\"; the battle counts one enemy less");
    } else {
        obj->SetName("enemey" + std::to_string(AllEnemy.size()));
        CurEnemyCount += 1;
        enemy->InitData(data);
        AllEnemy.push_back(obj);
        SetText(EnemyCount, "击杀 " + std::to_string(DieEnemyCount));  // the skull counts this battle's kills
        RushBoss(CurEnemyCount);
    }
    Invoke("BothEnemy", wave.rushspeed, [this] { BothEnemy(); });
}

void GameMainController::RushBoss(int32_t count) {
    for (const auto& rush : GameData::RushBoss) {
        if (!rush || rush->Value != count) continue;
        std::shared_ptr<Enemy> boss = GetBossByID(rush->Boss);
        if (!boss) continue;  // a rush naming no enemy brings no boss
        Enemy data = *boss;
        if (const Chapter* c = ScalingChapter()) {
            data.attack = Trunc(c->attack * static_cast<float>(boss->attack));
            data.hp = Trunc(c->hp * static_cast<float>(boss->hp));
            data.move = boss->move * c->move;
        }
        engine::GameObject* obj =
            GetWorld()->Instantiate(LoadResources::LoadPerfab(*GetWorld(), boss->perfab), NearHero(PlayerPosition()));
        EnemyController* enemy = obj ? obj->GetComponent<EnemyController>() : nullptr;
        if (!enemy) {
            if (obj) GetWorld()->Destroy(obj);
            engine::Log("no boss template \"" + boss->perfab + "\"");
            continue;
        }
        enemy->InitData(data);
        AllEnemy.push_back(obj);
        SetText(EnemyCount, "击杀 " + std::to_string(DieEnemyCount));  // the skull counts this battle's kills
        TotleEnemyCount += 1;
        engine::Log("加上boss = " + std::to_string(TotleEnemyCount));
    }
}

std::shared_ptr<Enemy> GameMainController::GetBossByID(int32_t id) {
    for (const auto& e : GameData::AllEnemy)
        if (e && e->id == id) return e;
    return nullptr;
}

void GameMainController::RemoveDieEnemy() {
    // The dead and the gone leave the list, and the stragglers that stay are
    // brought back, in one pass in the list's order (so the random places
    // come in the same order as ever).
    const engine::Vec3 hero = PlayerPosition();
    size_t kept = 0;
    for (size_t i = 0; i < AllEnemy.size(); ++i) {
        engine::GameObject* obj = AllEnemy[i].Get();
        if (!obj) continue;
        EnemyController* enemy = obj->GetComponent<EnemyController>();
        if (enemy && enemy->IsDie) continue;
        if (engine::Distance2D(obj->transform().Position(), hero) > kRegroupDistance)
            obj->transform().SetPosition(NearHero(hero));
        if (kept != i) AllEnemy[kept] = std::move(AllEnemy[i]);
        ++kept;
    }
    AllEnemy.resize(kept);
    SetText(EnemyCount, "击杀 " + std::to_string(DieEnemyCount));  // the skull counts this battle's kills
}

void GameMainController::EnemyDieCallBak() {
    DieEnemyCount += 1;
    if (DieEnemyCount == TotleEnemyCount) {
        engine::Log("结束");
        time().SetTimeScale(0);
        EventManager::Fire(EventType::GameSucess);
    }
    RemoveDieEnemy();
}

// --- developer keys ---

void GameMainController::Update() {
    if (!DeveloperKeys) return;
    const engine::Input& in = GetWorld()->input();
    auto& skills = GameData::UserData.HaveSkill;
    // A battle played with them is never a fair one: its record says so.
    BattleInput* seam = BattleInput::Of(*GetWorld());
    if (in.GetKeyDown("space") && index >= 0 && static_cast<size_t>(index) < skills.size()) {
        if (seam) seam->NoteDeveloperKey(' ');
        EventManager::Fire(EventType::SkillChang, skills[index]);
    }
    for (char d = '0'; d <= '9'; ++d)
        if (in.GetKeyDown(std::string(1, d))) {
            if (seam) seam->NoteDeveloperKey(static_cast<uint16_t>(d));
            SHENGJIJINENGCESHI();
        }
    if (in.GetKeyDown("a")) {
        if (seam) seam->NoteDeveloperKey('a');
        SuperSkillTest();
    }
}

void GameMainController::SHENGJIJINENGCESHI() {
    auto& skills = GameData::UserData.HaveSkill;
    if (index < 0 || static_cast<size_t>(index) >= skills.size() || !skills[index]) return;
    Skill& s = *skills[index];
    RecordList<SkillUp>* queue = GameData::SkillExpLv.Find(s.ID);
    if (!queue || queue->empty() || num < 0 || static_cast<size_t>(num) >= queue->size()) return;
    const SkillUp u = *(*queue)[num];
    // One upgrade step, exactly as the level-up choice applies it.
    SkillUpgrade::Apply(s, u);
    engine::Log(skills.front()->name + std::to_string(u.ID) + u.desript);
    queue->erase(queue->begin() + num);
}

void GameMainController::SuperSkillTest() {
    std::shared_ptr<Skill> skill;
    for (const auto& s : GameData::UserData.HaveSkill)
        if (s && s->ID == superid) skill = s;
    if (skill) skill->isSuperSkill = true;
    else skill = std::make_shared<Skill>();  // nothing owned changes
    SuperSkill row;
    for (const auto& r : GameData::AllSuperSkill)
        if (r && r->ID == superid) row = *r;
    Skill& k = *skill;
    k.aoe += Util::GetValueRata(row.aoe, k.aoe);
    k.cd -= Util::GetValueRata(row.cd, k.cd);
    k.ejection += row.cd;  // the row's cd, as the super prop applies it
    k.count += row.count;
    k.attack += Util::GetValueRata(row.attackbuf, k.attack);
    k.staytime += Util::GetValueRata(row.staytime, k.staytime);
    k.decelerateval -= Util::GetValueRata(row.decelerateval, k.decelerateval);
    k.deceleratetime += Util::GetValueRata(row.deceleratetime, k.deceleratetime);
    k.rotatespeed += Util::GetValueRata(row.rotatespeed, k.rotatespeed);
    k.poisontime += static_cast<float>(row.cd);
    k.repel += Util::GetValueRata(row.repel, k.repel);
    k.frozen += Util::GetValueRata(row.frozen, k.frozen);
    k.hurtinterval += Util::GetValueRata(row.hurtinterval, k.hurtinterval);
    k.attack2 = row.attack2;
    k.count2 = row.count2;
    k.defdown = row.defdown;
    k.isSuperSkill = true;
    EventManager::Fire(EventType::SkillChang, skill);
}
