#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/VirtualController.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"

#include <cmath>

using battletest::BattleTest;
using battletest::PeekRange;

namespace {

// An enemy that only carries an attack value, for BeAttack.
EnemyController* Attacker(engine::World* world, int attack) {
    engine::GameObject* obj = world->CreateObject("Attacker");
    EnemyController* e = obj->AddComponent<EnemyController>();
    e->attack = attack;
    return e;
}

}  // namespace

TEST_F(BattleTest, HeroTakesItsValuesFromTheAccount) {
    GameData::UserData.Defened = 12;
    GameData::UserData.Miss = 3;
    GameData::UserData.Healthy = 4;
    GameData::UserData.HealLv = 20;
    GameData::UserData.Exp = 50;
    PlayerController* hero = MakeHero({}, 800, 31);
    EXPECT_EQ(hero->Hp(), 800);
    EXPECT_EQ(hero->HP, 800);
    EXPECT_EQ(hero->Attack, 31);
    EXPECT_FLOAT_EQ(hero->Defened, 12);
    EXPECT_FLOAT_EQ(hero->Miss, 3);
    EXPECT_EQ(hero->Healthy, 4);
    EXPECT_EQ(hero->HealLv, 20);
    // On its first frame it announces its starting experience.
    Step();
    ASSERT_EQ(events.addExp.size(), 1u);
    EXPECT_FLOAT_EQ(events.addExp[0], 50);
}

// Damage = attack x (1 - Defened / 100), truncated; a roll in [1, 100) at or
// below Miss dodges.
TEST_F(BattleTest, HeroDamageDodgeAndDefence) {
    struct Case {
        const char* name;
        float defened;
        int attack;
        int missOffset;  // Miss = the coming roll + offset
        int damage;
    } cases[] = {
        {"defence 50 on 7 gives 3", 50, 7, -1, 3},
        {"no defence", 0, 9, -1, 9},
        {"roll equal to Miss dodges", 0, 9, 0, 0},
        {"roll below Miss dodges", 0, 9, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerController* hero = MakeHero({}, 100);
        hero->Defened = c.defened;
        const int roll = PeekRange(1, 100);
        hero->Miss = static_cast<float>(roll + c.missOffset);
        hero->BeAttack(Attacker(world, c.attack));
        EXPECT_EQ(hero->Hp(), 100 - c.damage);
        EXPECT_EQ(events.gameFail, 0);
    }
}

TEST_F(BattleTest, HeroWithMissZeroNeverDodgesAndWith99AlwaysDoes) {
    PlayerController* hero = MakeHero({}, 100000);
    EnemyController* enemy = Attacker(world, 1);
    hero->Miss = 0;
    for (int i = 0; i < 200; ++i) hero->BeAttack(enemy);
    EXPECT_EQ(hero->Hp(), 100000 - 200);
    hero->Miss = 99;
    for (int i = 0; i < 200; ++i) hero->BeAttack(enemy);
    EXPECT_EQ(hero->Hp(), 100000 - 200);
}

TEST_F(BattleTest, HitToZeroPausesAndFailsTheBattleOnce) {
    PlayerController* hero = MakeHero({}, 10);
    hero->BeAttack(Attacker(world, 9));
    EXPECT_EQ(hero->Hp(), 1);
    EXPECT_EQ(events.gameFail, 0);
    EXPECT_EQ(world->time().TimeScale(), 1);
    hero->BeAttack(Attacker(world, 1));
    EXPECT_EQ(hero->Hp(), 0);
    EXPECT_EQ(events.gameFail, 1);
    EXPECT_EQ(world->time().TimeScale(), 0);
}

TEST_F(BattleTest, RegenerationStopsAtTheMaximum) {
    struct Case {
        int hp, healthy, expected;
    } cases[] = {{90, 4, 94}, {98, 4, 100}, {100, 4, 100}, {100, 0, 100}};
    for (const Case& c : cases) {
        PlayerController* hero = MakeHero({}, 100);
        hero->SetHp(c.hp);
        hero->Healthy = c.healthy;
        hero->HpHuiFu();
        EXPECT_EQ(hero->Hp(), c.expected) << c.hp << " + " << c.healthy;
    }
}

// Regeneration runs at once and then every second of game time.
TEST_F(BattleTest, RegenerationTicksEverySecondAndStopsWhilePaused) {
    PlayerController* hero = MakeHero({}, 100);
    hero->SetHp(50);
    hero->Healthy = 2;
    Step();
    EXPECT_EQ(hero->Hp(), 52);
    Run(1);
    EXPECT_EQ(hero->Hp(), 54);
    world->time().SetTimeScale(0);
    Run(3);
    EXPECT_EQ(hero->Hp(), 54);
}

// The bar's strip is scaled to Hp / HP; a hero with HP 0 never resizes it.
TEST_F(BattleTest, HitPointBarFollowsTheHitPoints) {
    engine::GameObject* obj = Spawn("Hero_qinggang");
    PlayerController* hero = obj->GetComponent<PlayerController>();
    ASSERT_TRUE(hero->HpSp);
    hero->HP = 200;
    hero->SetHp(50);
    EXPECT_EQ(hero->HpSp->transform().LocalScale(), (engine::Vec3{0.25f, 1, 1}));
    hero->HP = 0;
    hero->SetHp(10);
    EXPECT_EQ(hero->HpSp->transform().LocalScale(), (engine::Vec3{0.25f, 1, 1}));
}

// The swing every three seconds shows the blade's area for the 0.25 s of the
// arc; every enemy it enters takes the hero's attack.
TEST_F(BattleTest, BladeSwingHitsEnemiesAroundTheHeroEveryThreeSeconds) {
    GameData::UserData.Hp = 1000;
    GameData::UserData.Attack = 15;
    engine::GameObject* obj = Spawn("Hero_qinggang");
    engine::GameObject* blade = obj->Find("Body/Dao");
    ASSERT_NE(blade, nullptr);
    EnemyController* e = MakeEnemy({1, 0, 0}, 100);
    Step();
    Step();
    EXPECT_TRUE(blade->ActiveSelf());
    EXPECT_EQ(e->Hp, 85);
    Run(0.3f);
    EXPECT_FALSE(blade->ActiveSelf());
    Run(2.6f);
    EXPECT_EQ(e->Hp, 85);
    Run(0.2f);
    EXPECT_EQ(e->Hp, 70);
}

TEST_F(BattleTest, HealingPropPlaysTheHealOnTheHero) {
    engine::GameObject* obj = Spawn("Hero_qinggang");
    PlayerController* hero = obj->GetComponent<PlayerController>();
    hero->HuiFuFromProp();
    EXPECT_EQ(hero->AnimHeal->CurrentState(), "HuiFu");
}

// Setting the speed also sets the joystick's.
TEST_F(BattleTest, HeroSpeedReachesTheJoystick) {
    PlayerController* hero = MakeHero();
    VirtualController* stick = world->CreateObject("Stick")->AddComponent<VirtualController>();
    hero->playcontroller = stick;
    hero->SetSpeed(2.5f);
    EXPECT_FLOAT_EQ(stick->Speed, 2.5f);
}

// A revive: full hit points, two seconds in which no hit lands while the body
// blinks between alpha 0.4 and 1 eight times a second, and the enemies close
// by knocked out of reach; those farther off stay where they are.
TEST_F(BattleTest, ReviveRestoresTheHitPointsGuardsTwoSecondsAndKnocksTheNearestAway) {
    GameData::UserData.Hp = 500;
    GameData::UserData.Speed = 1;
    PlayerController* hero = Spawn("Hero_qinggang")->GetComponent<PlayerController>();
    ASSERT_NE(hero, nullptr);
    engine::SpriteRenderer* body = hero->animator->gameObject().GetComponent<engine::SpriteRenderer>();
    EnemyController* close = MakeEnemy({1, 0, 0}, 100, 50);
    EnemyController* onTop = MakeEnemy({0, 0, 0}, 100, 50);
    EnemyController* far = MakeEnemy({7, 0, 0}, 100, 50);
    Step();
    hero->SetHp(-20);
    hero->Revive();
    EXPECT_EQ(hero->Hp(), 500);
    EXPECT_TRUE(hero->Invulnerable());
    hero->Miss = 0;
    hero->BeAttack(close);
    EXPECT_EQ(hero->Hp(), 500) << "no hit lands while guarded";

    int flips = 0;
    float last = body->color.a;
    for (int i = 0; i < 50; ++i) {  // one second
        Step();
        const float a = body->color.a;
        EXPECT_TRUE(a == 1.0f || std::abs(a - 0.4f) < 1e-6f) << a;
        if (a != last && a == 1.0f) ++flips;
        last = a;
    }
    EXPECT_GE(flips, 7);
    EXPECT_LE(flips, 9);
    EXPECT_GE(engine::Distance2D(close->transform().Position(), {}), 5.5f);
    EXPECT_GE(engine::Distance2D(onTop->transform().Position(), {}), 4.5f);
    EXPECT_FLOAT_EQ(far->transform().Position().x, 7);

    Run(1.05f);
    EXPECT_FALSE(hero->Invulnerable());
    EXPECT_EQ(body->color.a, 1.0f);
    hero->BeAttack(close);
    EXPECT_EQ(hero->Hp(), 450);
}
