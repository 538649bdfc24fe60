#include <gtest/gtest.h>

#include <set>

#include "BattleTestSupport.h"
#include "battle/GameMainController.h"
#include "battle/JingYanItem.h"
#include "battle/MapFunction.h"
#include "battle/VirtualController.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/Camera.h"
#include "engine/draw/FloatingTexts.h"
#include "engine/navigation/Navigation.h"
#include "engine/ui/Text.h"

using battletest::BattleTest;
using battletest::PeekRange;

namespace {

class FightSceneTest : public BattleTest {
protected:
    // The state a chapter start leaves: real tables, an account with its
    // first weapon in use, the hero's values.
    void OpenFight(int weaponInUse = 0) {
        LoadTables();
        GameData::UserLoginData.role_data.CurChapterLv = 1;
        GameData::WeaponInfoData.clear();
        for (int i = 0; i < 4; ++i) GameData::WeaponInfoData.push_back(WeaponInfo{true, i == weaponInUse, 1, i + 1, 0});
        GameData::UserData.Hp = 1000;
        GameData::UserData.Attack = 40;
        GameData::UserData.Speed = 1;
        world->LoadSceneNow("Fight");
        director = world->Find("Director")->GetComponent<GameMainController>();
    }
    GameMainController* director = nullptr;
};

}  // namespace

// Every enemy kind of the table has its template: an EnemyController, tagged
// "Boss" when a boss rush names it, else "Enemy", with the animations it plays.
TEST_F(BattleTest, EveryEnemyOfTheTableHasItsTemplate) {
    LoadTables();
    std::set<int> bosses;
    for (const auto& r : GameData::RushBoss) bosses.insert(r->Boss);
    ASSERT_FALSE(GameData::AllEnemy.empty());
    for (const auto& e : GameData::AllEnemy) {
        SCOPED_TRACE(e->perfab);
        const engine::Template* t = LoadResources::LoadPerfab(*world, e->perfab);
        ASSERT_NE(t, nullptr);
        const engine::GameObject& root = t->Root();
        EXPECT_NE(root.GetComponent<EnemyController>(), nullptr);
        EXPECT_NE(root.GetComponent<engine::NavAgent>(), nullptr);
        EXPECT_NE(root.GetComponent<engine::BoxTrigger>(), nullptr);
        EXPECT_EQ(root.Tag(), bosses.count(e->id) ? "Boss" : "Enemy");
        const auto* anim = root.GetComponent<engine::AnimationPlayer>();
        ASSERT_NE(anim, nullptr);
        for (const char* state : {"Hurt", "BingDong", "ZhongDu", "Idel", "Move"})
            EXPECT_TRUE(anim->HasState(state)) << state;
        if (bosses.count(e->id)) {
            EXPECT_TRUE(anim->HasState("Die"));
        }
    }
    for (const char* name : {"JingYan", "ZiProp", "LanProp", "LveProp", "propitem", "HurtText", "DiePuff"})
        EXPECT_NE(LoadResources::LoadPerfab(*world, name), nullptr) << name;
}

// The scene keeps the hero of the weapon in use and wires it in.
TEST_F(FightSceneTest, SceneKeepsTheHeroOfTheWeaponInUse) {
    OpenFight(2);
    ASSERT_NE(director, nullptr);
    engine::GameObject* hero = world->Find("Hero2");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(director->player.Get(), hero);
    EXPECT_EQ(director->AllMapFunction.size(), 4u);
    for (auto& tile : director->AllMapFunction) EXPECT_EQ(tile->player.Get(), hero);
    EXPECT_EQ(director->virtualcontrl->Player.Get(), hero);
    EXPECT_EQ(engine::Camera::Main(*world)->target.Get(), hero);
    EXPECT_NE(world->Find("Canvas/FightView"), nullptr);
    // The enemies' damage numbers are drawn by the scene's one list of floating texts.
    engine::GameObject* numbers = world->Find("HurtTexts");
    ASSERT_NE(numbers, nullptr);
    ASSERT_NE(numbers->GetComponent<engine::FloatingTexts>(), nullptr);
    engine::FloatingTexts* texts = numbers->GetComponent<engine::FloatingTexts>();
    EXPECT_EQ(texts->templ, LoadResources::LoadPerfab(*world, "HurtText"));
    EnemyController* enemy = MakeEnemy({3, 3, 0}, 100);
    enemy->BeYuJianShuSkillAttack(9);
    ASSERT_EQ(texts->Items().size(), 1u);
    EXPECT_EQ(texts->Items()[0]->text, "9");
    EXPECT_EQ(enemy->gameObject().Find("HurtText"), nullptr);
    EXPECT_EQ(director->TotleEnemyCount, [] {
        int n = 0;
        for (const auto& w : GameData::WaveCount) n += w->enemy;
        return n;
    }());
    Step();
    for (const char* other : {"Hero0", "Hero1", "Hero3"}) EXPECT_EQ(world->Find(other), nullptr) << other;
    EXPECT_EQ(world->FindAllWithTag("Player").size(), 1u);
    // The joystick's speed is the hero's.
    EXPECT_FLOAT_EQ(director->virtualcontrl->Speed, 1);
}

// The road of one kill: a skill effect touches an enemy, the enemy dies, the
// director counts it, a gem drops, the hero picks it up and announces its
// experience.
TEST_F(FightSceneTest, RoadOfOneKill) {
    OpenFight();
    // The first enemy comes after the first wave's interval, the second after two.
    Run(1.5f * GameData::WaveCount.front()->rushspeed);
    ASSERT_EQ(director->AllEnemy.size(), 1u);
    EXPECT_EQ(director->WaveCountText->text, "第1波");
    EXPECT_EQ(director->EnemyCount->text, "击杀 0");
    EnemyController* enemy = director->AllEnemy[0]->GetComponent<EnemyController>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->Hp, static_cast<int>(GameData::AllChapter[0]->hp * GameData::AllEnemy[0]->hp));
    enemy->transform().SetPosition({2, 0, 0});
    enemy->agent->canMove = false;

    // The next draw is the death's gem roll: make it one that drops a gem.
    while (PeekRange(0, 100) >= 60) engine::Rng().Next();
    Skill sword;
    sword.attack = enemy->Hp;
    MakeEffect("YuJianShu", {2, 0, 0}, sword, 0.3f);
    engine::Handle<EnemyController> killed = enemy;
    Step();
    EXPECT_FALSE(killed);  // an ordinary enemy leaves at once
    EXPECT_EQ(events.enemyDie, 1);
    EXPECT_EQ(director->DieEnemyCount, 1);
    EXPECT_EQ(GameData::KillEnemyCount, 1);
    engine::GameObject* gem = world->FindWithTag("JingYan");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->transform().Position(), (engine::Vec3{2, 0, 0}));

    // The hero walks onto the gem: its feet pull it in and its body collects it.
    const size_t announced = events.addExp.size();
    PlayerController* hero = director->player->GetComponent<PlayerController>();
    const float before = hero->CurGameExp;
    director->player->transform().SetPosition({2, 0.7f, 0});
    Run(0.1f);
    EXPECT_EQ(world->FindWithTag("JingYan"), nullptr);
    ASSERT_EQ(events.addExp.size(), announced + 1);
    EXPECT_FLOAT_EQ(events.addExp.back(), before + GameData::EeachExp);
    EXPECT_FLOAT_EQ(hero->CurGameExp, before + GameData::EeachExp);
}

// The hero fights back on its own: the swing every three seconds.
TEST_F(FightSceneTest, HeroSwingsItsBladeAtTheStartAndEveryThreeSeconds) {
    OpenFight();
    engine::GameObject* hero = director->player.Get();
    auto* body = hero->Find("Body")->GetComponent<engine::AnimationPlayer>();
    Step();
    EXPECT_EQ(body->CurrentState(), "Attack");
    Run(1);
    EXPECT_EQ(body->CurrentState(), "Idel");
    Run(2.1f);
    EXPECT_EQ(body->CurrentState(), "Attack");
}
