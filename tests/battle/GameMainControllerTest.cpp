#include <gtest/gtest.h>

#include <cmath>

#include "BattleTestSupport.h"
#include "battle/BattlePanel.h"
#include "battle/GameMainController.h"
#include "battle/MapFunction.h"
#include "battle/MapGridUpdate.h"
#include "battle/VirtualController.h"
#include "engine/ui/Text.h"

using battletest::BattleTest;

namespace {

// Stands in for the battle panel: remembers the hero it was handed.
class FakePanel : public BattlePanel {
public:
    PlayerController* player = nullptr;
    void SetPlayer(PlayerController* p) override { player = p; }
};

std::shared_ptr<Enemy> Kind(int id, int hp, int attack, const char* perfab, float attackspeed = 1) {
    auto e = std::make_shared<Enemy>();
    e->id = id;
    e->hp = hp;
    e->attack = attack;
    e->move = 0;  // they stand where they come, so places can be checked
    e->attackspeed = attackspeed;
    e->perfab = perfab;
    return e;
}

std::shared_ptr<RushEnemy> Wave(int wave, int enemies, float rushspeed) {
    auto w = std::make_shared<RushEnemy>();
    w->wave = wave;
    w->enemy = enemies;
    w->rushspeed = rushspeed;
    return w;
}

std::shared_ptr<RushBoss> Rush(int value, int boss) {
    auto r = std::make_shared<RushBoss>();
    r->Value = value;
    r->Boss = boss;
    return r;
}

class DirectorTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // Three enemy kinds (wave k spawns kind k) and a boss.
        GameData::AllEnemy = {Kind(1, 7, 10, "yaolang", 1.2f), Kind(2, 20, 4, "shanzhu"), Kind(3, 30, 5, "kulou"),
                              Kind(101, 100, 30, "langwang", 1.5f)};
        auto chapter = std::make_shared<Chapter>();
        chapter->hp = 1.5f;
        chapter->attack = 1.25f;
        chapter->move = 2;
        GameData::AllChapter = {chapter};
        GameData::UserLoginData.role_data.CurChapterLv = 1;
        GameData::WeaponInfoData = {WeaponInfo{true, true, 1, 1, 0}};
        SkillCount();
        GameMainController::DeveloperKeys = true;  // the key tests below use them
    }
    void TearDown() override {
        GameMainController::DeveloperKeys = false;
        BattleTest::TearDown();
    }

    // The director over a bare hero and two labels; its set-up runs when it is shown.
    GameMainController* MakeDirector() {
        hero = MakeHero({});
        engine::GameObject* labels = world->CreateObject("Labels");
        waveText = labels->AddComponent<engine::Text>();
        countText = world->CreateObject("Count")->AddComponent<engine::Text>();
        engine::GameObject* obj = world->CreateObject("Director");
        obj->SetActive(false);
        GameMainController* d = obj->AddComponent<GameMainController>();
        d->AllPlayer = {&hero->gameObject()};
        d->WaveCountText = waveText;
        d->EnemyCount = countText;
        obj->SetActive(true);
        return d;
    }

    // Counts SkillChang events and keeps the last skill.
    void SkillCount() { EventManager::Subscriber(EventType::SkillChang, Handler(this, &DirectorTest::OnSkillChang)); }
    void OnSkillChang(const std::shared_ptr<Skill>& s) {
        ++skillChanges;
        lastSkill = s;
    }

    std::vector<EnemyController*> Enemies(GameMainController* d) {
        std::vector<EnemyController*> out;
        for (auto& h : d->AllEnemy)
            if (h) out.push_back(h->GetComponent<EnemyController>());
        return out;
    }

    PlayerController* hero = nullptr;
    engine::Text* waveText = nullptr;
    engine::Text* countText = nullptr;
    int skillChanges = 0;
    std::shared_ptr<Skill> lastSkill;
};

}  // namespace

// Waves 2, 0, 3: wave 1 shows for the first two spawns, then wave 3 (the empty
// wave is skipped) with the enemy kind at position 2; the chain then ends.
TEST_F(DirectorTest, WavesSpawnInOrderAndSkipEmptyOnes) {
    GameData::WaveCount = {Wave(1, 2, 1), Wave(2, 0, 1), Wave(3, 3, 0.5f)};
    GameMainController* d = MakeDirector();
    EXPECT_EQ(d->WaveCount, &GameData::WaveCount);
    EXPECT_EQ(d->TotleEnemyCount, 5);
    EXPECT_TRUE(Logged("总个数 = 5"));
    Run(0.98f);
    EXPECT_TRUE(d->AllEnemy.empty());  // the first spawn comes after the first wave's interval
    // Spawns fall at about 1, 2, 3 s, then every 0.5 s of wave 3: look between them.
    const std::vector<std::string> texts = {"第1波", "第1波", "第3波", "第3波", "第3波"};
    const float times[] = {1.5f, 2.5f, 3.3f, 3.8f, 4.5f};
    float now = 0.98f;
    for (size_t i = 0; i < texts.size(); ++i) {
        Run(times[i] - now);
        now = times[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(d->AllEnemy.size(), i + 1);
        EXPECT_EQ(waveText->text, texts[i]);
        EXPECT_EQ(countText->text, "击杀 0") << "the skull counts kills, not enemies on the field";
        EXPECT_EQ(d->AllEnemy.back()->Name(), "enemey" + std::to_string(i));
    }
    EXPECT_EQ(d->CurEnemyCount, 5);
    Run(1);  // one more call finds every wave empty and ends the chain
    EXPECT_FALSE(d->IsInvoking("BothEnemy"));
    EXPECT_EQ(d->AllEnemy.size(), 5u);
    for (const auto& w : GameData::WaveCount) EXPECT_EQ(w->enemy, 0);

    // Chapter scaling: hp 1.5 x 7 gives 10 (10.5 truncated); the third wave uses kind 3.
    std::vector<EnemyController*> e = Enemies(d);
    EXPECT_EQ(e[0]->Hp, 10);
    EXPECT_EQ(e[0]->attack, 12);  // 1.25 x 10 = 12.5
    EXPECT_EQ(e[2]->Hp, 45);
    EXPECT_EQ(e[2]->attack, 6);  // 1.25 x 5 = 6.25
}

TEST_F(DirectorTest, EnemyAttackSpeedAndMoveFollowTheAccountAndChapter) {
    GameData::AllEnemy[0]->move = 100;
    GameData::UserLoginData.role_data.EnemyAttackSpeed = 25;
    GameData::WaveCount = {Wave(1, 1, 0.1f)};
    GameMainController* d = MakeDirector();
    Run(0.2f);
    ASSERT_EQ(d->AllEnemy.size(), 1u);
    EnemyController* e = Enemies(d)[0];
    EXPECT_FLOAT_EQ(e->attackspeed, 1.2f + 1.2f * 0.25f);
    EXPECT_FLOAT_EQ(e->move, 200);
}

// No enemy comes within 2.5 units of the hero in x and 5 in y at once.
// Each enemy is looked at in the frame it appears, before the crowd has
// walked or pushed it anywhere.
TEST_F(DirectorTest, EnemiesComeAroundTheHeroButNotOnIt) {
    GameData::WaveCount = {Wave(1, 90, 0.02f)};
    GameMainController* d = MakeDirector();
    hero->transform().SetPosition({3, -4, 0});
    std::vector<engine::Vec3> spawned;
    for (int frame = 0; frame < 100 && spawned.size() < 90; ++frame) {
        Step();
        for (size_t i = spawned.size(); i < d->AllEnemy.size(); ++i)
            spawned.push_back(d->AllEnemy[i]->transform().Position());
    }
    ASSERT_EQ(spawned.size(), 90u);
    int above = 0, below = 0;
    for (const engine::Vec3& p : spawned) {
        const float dx = p.x - 3, dy = p.y + 4;
        EXPECT_LE(std::fabs(dx), 5.0f);
        EXPECT_LE(std::fabs(dy), 10.0f);
        EXPECT_FALSE(std::fabs(dx) < 2.5f && std::fabs(dy) < 5.0f) << dx << ", " << dy;
        if (std::fabs(dx) < 2.5f) (dy > 0 ? above : below)++;
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

// Two rushes at 5 bring two bosses right after the fifth ordinary enemy; a
// rush above the total never comes; a rush naming no enemy is skipped.
TEST_F(DirectorTest, BossesComeAtTheirCounts) {
    GameData::WaveCount = {Wave(1, 6, 1)};
    GameData::RushBoss = {Rush(5, 101), Rush(5, 101), Rush(3, 999), Rush(7, 101)};
    GameMainController* d = MakeDirector();
    Run(4.5f);
    EXPECT_EQ(d->AllEnemy.size(), 4u);
    EXPECT_EQ(d->TotleEnemyCount, 6);
    Run(1);
    ASSERT_EQ(d->AllEnemy.size(), 7u);
    EXPECT_EQ(d->CurEnemyCount, 5);
    EXPECT_EQ(d->TotleEnemyCount, 8);
    EXPECT_TRUE(Logged("加上boss = 7"));
    EXPECT_TRUE(Logged("加上boss = 8"));
    std::vector<EnemyController*> e = Enemies(d);
    for (int i : {5, 6}) {
        EXPECT_TRUE(e[i]->gameObject().CompareTag("Boss"));
        EXPECT_EQ(e[i]->Hp, 150);
        EXPECT_EQ(e[i]->attackspeed, 1.5f);  // bosses get no attack-speed modifier
        const engine::Vec3 p = e[i]->transform().Position();
        EXPECT_EQ(p.x, std::trunc(p.x));
        EXPECT_EQ(p.y, std::trunc(p.y));
    }
    Run(1);
    EXPECT_EQ(d->AllEnemy.size(), 8u);
    EXPECT_EQ(d->TotleEnemyCount, 8);
}

// With 3 ordinary enemies and a boss, the fourth death fires GameSucess once.
TEST_F(DirectorTest, LastDeathWinsTheBattleOnce) {
    GameData::WaveCount = {Wave(1, 3, 0.5f)};
    GameData::RushBoss = {Rush(3, 101)};
    GameMainController* d = MakeDirector();
    Run(1.8f);
    ASSERT_EQ(d->AllEnemy.size(), 4u);
    EXPECT_EQ(d->TotleEnemyCount, 4);
    std::vector<EnemyController*> e = Enemies(d);
    for (int i = 0; i < 3; ++i) e[i]->Die();
    EXPECT_EQ(events.gameSucess, 0);
    EXPECT_EQ(d->AllEnemy.size(), 1u);  // the dead are pruned at once
    e[3]->Die();
    e[3]->Die();
    EXPECT_EQ(d->DieEnemyCount, 4);
    EXPECT_EQ(events.gameSucess, 1);
    EXPECT_EQ(world->time().TimeScale(), 0);
    EXPECT_TRUE(Logged("结束"));
}

// At 100 living enemies nothing spawns and the counters wait; spawning
// resumes at the same interval once enemies die.
TEST_F(DirectorTest, EnemyCapHoldsSpawningWithoutLosingEnemies) {
    GameData::WaveCount = {Wave(1, 104, 0.05f)};
    GameMainController* d = MakeDirector();
    Run(7);
    ASSERT_EQ(d->AllEnemy.size(), 100u);
    Run(1);
    EXPECT_EQ(d->AllEnemy.size(), 100u);
    EXPECT_EQ(GameData::WaveCount[0]->enemy, 4);
    EXPECT_TRUE(d->IsInvoking("BothEnemy"));
    std::vector<EnemyController*> e = Enemies(d);
    e[0]->Die();
    e[1]->Die();
    Run(0.3f);
    EXPECT_EQ(d->AllEnemy.size(), 100u);
    EXPECT_EQ(GameData::WaveCount[0]->enemy, 2);
    EXPECT_EQ(d->CurEnemyCount, 102);
    Enemies(d)[5]->Die();
    Enemies(d)[6]->Die();
    Run(0.3f);
    EXPECT_EQ(GameData::WaveCount[0]->enemy, 0);
    EXPECT_EQ(d->CurEnemyCount, 104);
    EXPECT_EQ(d->TotleEnemyCount, 104);
}

// Pruning drops dead and removed entries (two side by side too) and brings
// enemies farther than 14 units back near the hero.
TEST_F(DirectorTest, PruningAndRegrouping) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    GameMainController* d = MakeDirector();
    hero->transform().SetPosition({100.5f, -50.25f, 0});
    EnemyController* far = MakeEnemy({115, -50.25f, 0});      // 14.5 away
    EnemyController* edge = MakeEnemy({100.5f, -36.25f, 0});  // exactly 14 away
    EnemyController* dead1 = MakeEnemy({0, 0, 0});
    EnemyController* dead2 = MakeEnemy({0, 0, 0});
    EnemyController* gone = MakeEnemy({0, 0, 0});
    d->AllEnemy = {&far->gameObject(), &dead1->gameObject(), &dead2->gameObject(), &edge->gameObject(),
                   &gone->gameObject()};
    dead1->IsDie = true;
    dead2->IsDie = true;
    world->Destroy(&gone->gameObject());
    Step();
    d->RemoveDieEnemy();
    ASSERT_EQ(d->AllEnemy.size(), 2u);
    EXPECT_EQ(d->AllEnemy[0].Get(), &far->gameObject());
    EXPECT_EQ(countText->text, "击杀 0");
    const engine::Vec3 p = far->transform().Position();
    EXPECT_GE(p.x, 95);
    EXPECT_LT(p.x, 105);
    EXPECT_GE(p.y, -60);
    EXPECT_LT(p.y, -40);
    EXPECT_EQ(p.x, std::trunc(p.x));
    EXPECT_EQ(edge->transform().Position(), (engine::Vec3{100.5f, -36.25f, 0}));
}

// The hero of the weapon in use is kept and handed to the joystick, the map,
// the grid and the panel; the others leave the scene.
TEST_F(DirectorTest, KeepsTheHeroOfTheWeaponInUse) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    GameData::WeaponInfoData = {WeaponInfo{true, false, 1, 1, 0}, WeaponInfo{true, true, 1, 2, 0},
                                WeaponInfo{false, false, 1, 3, 0}};
    std::vector<engine::GameObject*> heroes;
    for (int i = 0; i < 3; ++i) heroes.push_back(&MakeHero()->gameObject());
    VirtualController* stick = world->CreateObject("Stick")->AddComponent<VirtualController>();
    MapFunction* tile = world->CreateObject("Tile")->AddComponent<MapFunction>();
    MapGridUpdate* grid = world->CreateObject("Grid")->AddComponent<MapGridUpdate>();
    FakePanel* panel = world->CreateObject("Panel")->AddComponent<FakePanel>();

    engine::GameObject* obj = world->CreateObject("Director");
    obj->SetActive(false);
    GameMainController* d = obj->AddComponent<GameMainController>();
    d->AllPlayer = {heroes[0], heroes[1], heroes[2]};
    d->virtualcontrl = stick;
    d->AllMapFunction = {tile};
    d->mapgridupdate = grid;
    d->Fightview = panel;
    obj->SetActive(true);

    EXPECT_EQ(d->player.Get(), heroes[1]);
    EXPECT_EQ(stick->Player.Get(), heroes[1]);
    EXPECT_EQ(tile->player.Get(), heroes[1]);
    EXPECT_TRUE(tile->isstart);
    EXPECT_EQ(grid->Player.Get(), heroes[1]);
    EXPECT_TRUE(grid->isstart);
    EXPECT_EQ(panel->player, heroes[1]->GetComponent<PlayerController>());
    EXPECT_EQ(world->FindWithTag("Player"), heroes[1]);
    engine::Handle<engine::GameObject> h0 = heroes[0], h2 = heroes[2];
    Step();
    EXPECT_FALSE(h0);
    EXPECT_FALSE(h2);
}

TEST_F(DirectorTest, SetsUpTheDirectionLists) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    GameMainController* d = MakeDirector();
    Step();
    ASSERT_EQ(d->AllDirction.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const float a = i * 30 * engine::kDegToRad;
        EXPECT_NEAR(d->AllDirction[i].x, std::cos(a), 1e-6f);
        EXPECT_NEAR(d->AllDirction[i].y, std::sin(a), 1e-6f);
    }
    const float h = std::sqrt(0.5f);
    const engine::Vec3 eight[] = {{1, 0, 0}, {0, 1, 0},  {-1, 0, 0},  {0, -1, 0},
                                  {h, h, 0}, {-h, h, 0}, {-h, -h, 0}, {h, -h, 0}};
    ASSERT_EQ(d->AllDirction2.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(d->AllDirction2[i].x, eight[i].x, 1e-6f);
        EXPECT_NEAR(d->AllDirction2[i].y, eight[i].y, 1e-6f);
    }
}

TEST_F(DirectorTest, UnsubscribesWhenTheSceneCloses) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    const size_t before = EventManager::HandlerCount(EventType::EnmeyDie);
    GameMainController* d = MakeDirector();
    EXPECT_EQ(EventManager::HandlerCount(EventType::EnmeyDie), before + 1);
    world->Destroy(&d->gameObject());
    Step();
    EXPECT_EQ(EventManager::HandlerCount(EventType::EnmeyDie), before);
}

// --- developer keys ---

namespace {
std::shared_ptr<Skill> MakeSkill(int id) {
    auto s = std::make_shared<Skill>();
    s->ID = id;
    s->name = "skill" + std::to_string(id);
    s->attack = 7;
    s->aoe = 2;
    s->cd = 4;
    s->count = 1;
    s->poisontime = 1;
    s->hurtinterval = 1;
    s->lv = 1;
    return s;
}
}  // namespace

// The digit keys apply one upgrade step to the skill at `index`, without announcing it.
TEST_F(DirectorTest, DigitKeyAppliesOneUpgradeStep) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    for (int id = 1; id <= 5; ++id) GameData::UserData.HaveSkill.push_back(MakeSkill(id));
    auto step = std::make_shared<SkillUp>();
    step->ID = 42;
    step->desript = "up";
    step->attackbuf = 50;  // 7 -> 10 (3.5 truncated)
    step->aoe = 25;
    step->cd = 25;
    step->count = 2;
    step->poisontime = 1.5f;
    step->hurtinterval = 50;
    GameData::SkillExpLv[5] = {step, step->Clone()};
    MakeDirector();
    world->input().KeyDown("3");
    world->input().BeginFrame();
    Step();
    const Skill& s = *GameData::UserData.HaveSkill[4];
    EXPECT_EQ(s.attack, 10);
    EXPECT_FLOAT_EQ(s.aoe, 2.5f);
    EXPECT_FLOAT_EQ(s.cd, 3);
    EXPECT_EQ(s.count, 3);
    EXPECT_FLOAT_EQ(s.poisontime, 2.5f);
    EXPECT_FLOAT_EQ(s.hurtinterval, 0.5f);
    EXPECT_EQ(s.lv, 2);
    EXPECT_EQ(GameData::SkillExpLv[5].size(), 1u);
    EXPECT_EQ(skillChanges, 0);
    EXPECT_TRUE(Logged("skill142up"));
    world->input().KeyUp("3");
    world->input().BeginFrame();
}

// A player's game: Space, the digits and A change no skill (A steers).
TEST_F(DirectorTest, DeveloperKeysAreOffUnlessAsked) {
    GameMainController::DeveloperKeys = false;
    GameData::WaveCount = {Wave(1, 0, 1)};
    for (int id = 1; id <= 5; ++id) GameData::UserData.HaveSkill.push_back(MakeSkill(id));
    GameData::SkillExpLv[5] = {std::make_shared<SkillUp>()};
    auto row = std::make_shared<SuperSkill>();
    row->ID = 5;
    GameData::AllSuperSkill = {row};
    MakeDirector();
    const Skill before = *GameData::UserData.HaveSkill[4];
    for (const char* key : {"space", "0", "3", "9", "a"}) {
        world->input().KeyDown(key);
        world->input().BeginFrame();
        Step();
        world->input().KeyUp(key);
        world->input().BeginFrame();
        Step();
    }
    EXPECT_EQ(skillChanges, 0);
    const Skill& after = *GameData::UserData.HaveSkill[4];
    EXPECT_FALSE(after.isSuperSkill);
    EXPECT_EQ(after.attack, before.attack);
    EXPECT_EQ(after.lv, before.lv);
    EXPECT_FLOAT_EQ(after.aoe, before.aoe);
    EXPECT_EQ(GameData::SkillExpLv[5].size(), 1u);
}

// Space announces the skill at `index`; A turns the skill `superid` into its super form.
TEST_F(DirectorTest, SpaceAndSuperKeys) {
    GameData::WaveCount = {Wave(1, 0, 1)};
    for (int id = 1; id <= 5; ++id) GameData::UserData.HaveSkill.push_back(MakeSkill(id));
    auto row = std::make_shared<SuperSkill>();
    row->ID = 5;
    row->aoe = 50;
    row->cd = 2;
    row->count = 3;
    row->attackbuf = 100;
    row->attack2 = 9;
    row->count2 = 4;
    row->hurtinterval = 50;
    GameData::AllSuperSkill = {row};
    MakeDirector();
    world->input().KeyDown("space");
    world->input().BeginFrame();
    Step();
    EXPECT_EQ(skillChanges, 1);
    EXPECT_EQ(lastSkill, GameData::UserData.HaveSkill[4]);
    world->input().KeyUp("space");
    world->input().KeyDown("a");
    world->input().BeginFrame();
    Step();
    ASSERT_EQ(skillChanges, 2);
    const Skill& s = *GameData::UserData.HaveSkill[4];
    EXPECT_EQ(lastSkill.get(), &s);
    EXPECT_TRUE(s.isSuperSkill);
    EXPECT_FLOAT_EQ(s.aoe, 3);
    EXPECT_FLOAT_EQ(s.cd, 4 - 0.08f);
    EXPECT_EQ(s.ejection, 2);          // plus the row's cd
    EXPECT_FLOAT_EQ(s.poisontime, 3);  // plus the row's cd
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.attack, 14);
    EXPECT_EQ(s.attack2, 9);
    EXPECT_EQ(s.count2, 4);
    EXPECT_FLOAT_EQ(s.hurtinterval, 1.5f);
    world->input().KeyUp("a");
    world->input().BeginFrame();
}
