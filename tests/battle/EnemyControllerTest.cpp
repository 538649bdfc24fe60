#include <gtest/gtest.h>

#include <functional>

#include "BattleTestSupport.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/FloatingTexts.h"
#include "engine/navigation/Navigation.h"
#include "engine/ui/Text.h"

using battletest::BattleTest;

namespace {

struct HandlerCase {
    const char* name;
    void (EnemyController::*handler)(int32_t);
    bool usesDefense;
};

const HandlerCase kHandlers[] = {
    {"YuJianShu", &EnemyController::BeYuJianShuSkillAttack, true},
    {"HanBingJian", &EnemyController::BeHanBingJianAttack, true},
    {"QiGongZhang", &EnemyController::BeQiGongZhangAttack, true},
    {"LieHuoQiu", &EnemyController::BeLieHuoQiuAttack, true},
    {"TaiJiZhen", &EnemyController::BeTaiJiZhenAttack, true},
    {"PoHunBiao", &EnemyController::BePoHunBiaoAttack, true},
    {"FeiLaiYun", &EnemyController::BeFeiLaiYunAttack, true},
    {"XuKongShi", &EnemyController::BeXuKongShiAttack, true},
    {"TianLeiYin", &EnemyController::BeTianLeiYinAttack, true},
    {"TaiJiZhenZiDan", &EnemyController::BeAttackByTaiJiZhenZiDan, false},
    {"CPoHunBiao", &EnemyController::BeAttackByCPohunBiao, false},
};

// The battle's one list of floating damage numbers, as the fight scene has it.
engine::FloatingTexts* MakeHurtTexts(engine::World* world) {
    auto* texts = world->CreateObject("HurtTexts")->AddComponent<engine::FloatingTexts>();
    texts->templ = LoadResources::LoadPerfab(*world, "HurtText");
    return texts;
}

}  // namespace

// Every handler takes attack - trunc(attack * defense), or the full attack for
// the two that ignore defence; the number shown is the damage taken.
TEST_F(BattleTest, DamageHandlersApplyDefenceOrNot) {
    engine::FloatingTexts* numbers = MakeHurtTexts(world);
    for (const HandlerCase& c : kHandlers) {
        for (int defense : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " defense " + std::to_string(defense));
            EnemyController* e = MakeEnemy({0, 0, 0}, 100);
            e->defense = defense;
            (e->*c.handler)(37);
            const int expected = (!c.usesDefense || defense == 0) ? 37 : 0;
            EXPECT_EQ(e->Hp, 100 - expected);
            // The floating number shows the damage 0.6 above the enemy.
            ASSERT_EQ(numbers->Items().size(), 1u);
            const engine::FloatingTexts::Item& number = *numbers->Items()[0];
            EXPECT_EQ(number.anchor.Get(), &e->gameObject());
            EXPECT_EQ(number.text, std::to_string(expected));
            EXPECT_EQ(number.offset, (engine::Vec2{0, 0.6f}));
            // A killed enemy takes its numbers with it.
            world->Destroy(&e->gameObject());
            Step();
            Step();
            EXPECT_TRUE(numbers->Items().empty());
        }
    }
}

// The number rises and fades as the HurtText template says, is gone after a
// second and stands still while the game is paused.
TEST_F(BattleTest, DamageNumberRisesFadesAndEndsAfterOneSecond) {
    engine::FloatingTexts* numbers = MakeHurtTexts(world);
    EnemyController* e = MakeEnemy({1, 2, 0}, 100);
    e->BeYuJianShuSkillAttack(5);
    Run(0.7f);
    ASSERT_EQ(numbers->Items().size(), 1u);
    engine::FloatingTexts::Look look = numbers->LookOf(*numbers->Items()[0]);
    EXPECT_NEAR(look.at.tx, 1, 1e-3);
    EXPECT_NEAR(look.at.ty, 2 + 0.6f + 0.42f, 0.02f);
    EXPECT_NEAR(look.color.a, 0.5f, 0.05f);
    world->time().SetTimeScale(0);
    Run(3);
    ASSERT_EQ(numbers->Items().size(), 1u);
    EXPECT_NEAR(numbers->LookOf(*numbers->Items()[0]).at.ty, look.at.ty, 1e-5);
    world->time().SetTimeScale(1);
    Run(0.35f);
    EXPECT_TRUE(numbers->Items().empty());
}

// Without the battle's floating texts a number is a child object of its own.
TEST_F(BattleTest, DamageNumberWithoutFloatingTextsIsAChild) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    e->BeYuJianShuSkillAttack(5);
    engine::GameObject* number = e->gameObject().Find("HurtText");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetComponent<engine::Text>()->text, "5");
    Run(1.1f);
    EXPECT_EQ(e->gameObject().Find("HurtText"), nullptr);
}

// The blade deals the hero's attack without defence and always plays "Hurt".
TEST_F(BattleTest, BladeDealsTheHerosAttack) {
    PlayerController* hero = MakeHero({30, 0, 0}, 1000, 23);
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    e->defense = 1;
    Step();
    ASSERT_EQ(hero->Attack, 23);
    engine::GameObject* blade = world->CreateObject("Dao");
    blade->SetTag("Dao");
    blade->AddComponent<engine::CircleTrigger>()->radius = 1;
    Step();
    EXPECT_EQ(e->Hp, 77);
    EXPECT_EQ(e->animator->CurrentState(), "Hurt");
}

// A kill is counted once however many hits follow; an ordinary enemy leaves at once.
TEST_F(BattleTest, DeathRunsOnceAndCountsTheKill) {
    GameData::UserLoginData.role_data.LingHun = 5;
    EnemyController* e = MakeEnemy({0, 0, 0}, 10);
    engine::Handle<engine::GameObject> obj = &e->gameObject();
    e->BeAttackByCPohunBiao(10);  // exactly 0 hit points
    e->BeAttackByCPohunBiao(10);
    EXPECT_TRUE(e->IsDie);
    EXPECT_EQ(GameData::KillEnemyCount, 1);
    EXPECT_EQ(GameData::UserLoginData.role_data.LingHun, 6);
    EXPECT_EQ(events.enemyDie, 1);
    Step();
    EXPECT_FALSE(obj);
}

// A boss plays "Die", loses its box and is removed two seconds later; hits in
// between count no second kill.
TEST_F(BattleTest, BossSinksForTwoSecondsAndDiesOnce) {
    EnemyController* boss = MakeEnemy({0, 0, 0}, 10, 10, 1.5f, "langwang");
    ASSERT_TRUE(boss->gameObject().CompareTag("Boss"));
    engine::Handle<engine::GameObject> obj = &boss->gameObject();
    boss->BeAttackByCPohunBiao(50);
    EXPECT_EQ(boss->animator->CurrentState(), "Die");
    EXPECT_FALSE(boss->gameObject().GetComponent<engine::BoxTrigger>()->Enabled());
    Run(1);
    ASSERT_TRUE(obj);
    boss->BeYuJianShuSkillAttack(50);
    EXPECT_EQ(GameData::KillEnemyCount, 1);
    EXPECT_EQ(events.enemyDie, 1);
    EXPECT_EQ(boss->animator->CurrentState(), "Die");
    Run(1.1f);
    EXPECT_FALSE(obj);
}

// --- contacts by tag ---

TEST_F(BattleTest, ContactDispatchesByTheEffectsTag) {
    struct Case {
        const char* tag;
        int attack;
        int attack2;
        int expectedDamage;
    };
    const Case cases[] = {
        {"YuJianShu", 12, 0, 12},  {"QiGongZhang", 12, 0, 12},   {"LieHuoQiu", 12, 0, 12}, {"TaiJiZhen", 12, 0, 12},
        {"PoHunBiao", 12, 0, 12},  {"FeiLaiYun", 12, 0, 12},     {"XuKongShi", 12, 0, 12}, {"HanBingJian", 12, 0, 12},
        {"CPoHunBiao", 12, 0, 12}, {"TaiJiZhenZiDan", 12, 7, 7},  // the bullet deals attack2
        {"TianLeiYin", 12, 0, 0},                                 // the thunder strike hits by a direct call only
        {"Unknown", 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EnemyController* e = MakeEnemy({0, 0, 0}, 100);
        Skill s;
        s.attack = c.attack;
        s.attack2 = c.attack2;
        s.frozen = 1;
        s.repel = 1;
        s.deceleratetime = 1;
        s.decelerateval = 0.2f;
        MakeEffect(c.tag, {0, 0, 0}, s);
        Step();
        EXPECT_EQ(e->Hp, 100 - c.expectedDamage);
        world->Destroy(&e->gameObject());
        for (auto* fx : world->FindAllWithTag(c.tag)) world->Destroy(fx);
        Step();
    }
}

// An effect whose InitData copies only attack and aoe still reports its template's frozen value.
TEST_F(BattleTest, FreezeReadsTheEffectsOwnNumbersAndThawsOnTheFirstTimer) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    Skill s;
    s.attack = 3;
    s.frozen = 2;  // the template's value
    MakeEffect("HanBingJian", {0, 0, 0}, s);
    Step();
    EXPECT_TRUE(e->IsBingDong);
    EXPECT_EQ(e->curstate, EnemyState::BingDong);
    EXPECT_FALSE(e->agent->canMove);
    EXPECT_EQ(e->animator->speed, 0);
    EXPECT_EQ(e->animator->CurrentState(), "BingDong");
    EXPECT_EQ(e->Hp, 97);

    // A second freeze a second later: the first thaw to run ends the freeze.
    Run(1);
    Skill again = s;
    again.frozen = 5;
    MakeEffect("HanBingJian", {0, 0, 0}, again);
    Step();
    Run(1.0f);  // two seconds after the first freeze
    EXPECT_FALSE(e->IsBingDong);
    EXPECT_EQ(e->curstate, EnemyState::None);
    EXPECT_TRUE(e->agent->canMove);
    EXPECT_EQ(e->animator->speed, 1);
    EXPECT_EQ(e->animator->CurrentState(), "Move");
}

TEST_F(BattleTest, FrozenEnemyNeverHitsTheHero) {
    PlayerController* hero = MakeHero({0, 0, 0}, 1000);
    EnemyController* e = MakeEnemy({0.5f, 0, 0}, 100, 10, 0.5f);
    Skill s;
    s.frozen = 10;
    MakeEffect("HanBingJian", {0.5f, 0, 0}, s, 0.1f);
    Run(5);
    EXPECT_TRUE(e->PlayerCollider);
    EXPECT_EQ(hero->Hp(), 1000);
}

TEST_F(BattleTest, PalmWaveKnocksBackByTheUnnormalisedOffset) {
    MakeHero({0, 0, 0});
    EnemyController* e = MakeEnemy({3, 4, 0}, 100);
    Skill s;
    s.attack = 1;
    s.repel = 0.5f;
    SkillBase* fx = MakeEffect("QiGongZhang", {3, 4, 0}, s, 0.2f);
    Step();
    world->Destroy(&fx->gameObject());
    EXPECT_TRUE(e->IsHouTui);
    EXPECT_EQ(e->HouTuiDir, (engine::Vec3{3, 4, 0}));
    EXPECT_FALSE(e->agent->canMove);
    const engine::Vec3 start = e->transform().Position();
    Run(0.2f);
    const engine::Vec3 moved = e->transform().Position() - start;
    EXPECT_NEAR(moved.x, 3 * 0.2f, 0.07f);
    EXPECT_NEAR(moved.y, 4 * 0.2f, 0.09f);
    Run(0.4f);
    EXPECT_FALSE(e->IsHouTui);
    EXPECT_TRUE(e->agent->canMove);
}

TEST_F(BattleTest, SoulDartSlowsToAnAbsoluteSpeedUntilItWearsOff) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    e->move = 150;
    Skill s;
    s.attack = 1;
    s.decelerateval = 0.4f;
    s.deceleratetime = 1;
    MakeEffect("PoHunBiao", {0, 0, 0}, s);
    Step();
    EXPECT_FLOAT_EQ(e->agent->maxSpeed, 0.4f);
    EXPECT_FLOAT_EQ(e->animator->speed, 0.5f);
    Run(1.05f);
    EXPECT_FLOAT_EQ(e->agent->maxSpeed, 1.5f);
    EXPECT_FLOAT_EQ(e->animator->speed, 1);

    // The super dart hurts in full and does not slow.
    Skill c;
    c.attack = 4;
    c.decelerateval = 0.1f;
    MakeEffect("CPoHunBiao", {0, 0, 0}, c);
    Step();
    EXPECT_FLOAT_EQ(e->agent->maxSpeed, 1.5f);
}

// A poison of poisontime 3 ticks at 1, 2 and 3 seconds after contact, ignores
// defence and ends at 4 seconds.
TEST_F(BattleTest, PoisonTicksOncePerSecondAndEnds) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    e->defense = 1;
    Skill s;
    s.attack = 6;
    s.poisontime = 3.9f;  // truncated to 3 ticks
    SkillBase* fx = MakeEffect("DuTanJue", {0, 0, 0}, s);
    Step();
    world->Destroy(&fx->gameObject());
    EXPECT_EQ(e->ZhongDuCount, 3);
    EXPECT_EQ(e->animator->CurrentState(), "ZhongDu");
    const int expected[] = {100, 94, 88, 82, 82};
    for (int second = 0; second < 5; ++second) {
        SCOPED_TRACE(second);
        EXPECT_EQ(e->Hp, expected[second]);
        Run(1);
    }
    EXPECT_EQ(e->ZhongDuCount, 0);
    EXPECT_EQ(e->curzhongducount, 0);
}

TEST_F(BattleTest, PoisonTickThatKillsStopsTheChain) {
    EnemyController* e = MakeEnemy({0, 0, 0}, 10);
    Skill s;
    s.attack = 6;
    s.poisontime = 5;
    SkillBase* fx = MakeEffect("DuTanJue", {0, 0, 0}, s);
    Step();
    world->Destroy(&fx->gameObject());
    Run(1);
    EXPECT_EQ(e->Hp, 4);
    Run(1);
    EXPECT_EQ(GameData::KillEnemyCount, 1);
    EXPECT_EQ(events.enemyDie, 1);
}

// --- hitting the hero ---

// Continuous contact with attackspeed 1.5 hits at 1.5, 3.0, 4.5 s of contact;
// time gathered before leaving carries on after returning.
TEST_F(BattleTest, EnemyHitsAtItsAttackIntervalWhileTouching) {
    PlayerController* hero = MakeHero({0, 0, 0}, 1000);
    EnemyController* e = MakeEnemy({0.5f, 0, 0}, 100, 10, 1.5f);
    Step();  // the contact begins: 0.02 s of contact
    ASSERT_TRUE(e->PlayerCollider);
    const struct {
        float runTo;  // seconds of contact
        int hp;
    } checks[] = {{1.46f, 1000}, {1.54f, 990}, {2.96f, 990}, {3.04f, 980}, {4.46f, 980}, {4.54f, 970}};
    float contact = 0.02f;
    for (const auto& c : checks) {
        Run(c.runTo - contact);
        contact = c.runTo;
        EXPECT_EQ(hero->Hp(), c.hp) << "after " << contact << " s of contact";
    }

    // Apart, the gathered time waits; back in contact, it goes on.
    const float gathered = e->TotleTime;
    e->transform().SetPosition({20, 0, 0});
    Step();
    EXPECT_FALSE(e->PlayerCollider);
    Run(2);
    EXPECT_FLOAT_EQ(e->TotleTime, gathered);
    EXPECT_EQ(hero->Hp(), 970);
    e->transform().SetPosition({0.5f, 0, 0});
    Step();
    EXPECT_TRUE(e->PlayerCollider);
    EXPECT_NEAR(e->TotleTime, gathered + 0.02f, 1e-4f);
}

TEST_F(BattleTest, EnemyChasesAndFacesTheHero) {
    MakeHero({5, 0, 0});
    EnemyController* e = MakeEnemy({0, 0, 0});
    Enemy data;
    data.hp = 10;
    data.move = 200;  // 2 units a second
    data.attackspeed = 1;
    e->InitData(data);
    EXPECT_FLOAT_EQ(e->agent->maxSpeed, 2);
    Run(1);
    EXPECT_NEAR(e->transform().Position().x, 2, 0.1f);
    EXPECT_TRUE(e->spr->flipX);  // the hero is to the right
}

TEST_F(BattleTest, EnemyStandsStillUntilInitData) {
    MakeHero({5, 0, 0});
    engine::GameObject* obj = Spawn("yaolang", {0, 0, 0});
    Run(0.5f);
    EXPECT_FALSE(obj->GetComponent<engine::NavAgent>()->canMove);
    EXPECT_EQ(obj->transform().Position().x, 0);
}

// The chase goes on when the enemy's components change: a picture taken off
// is no longer turned, and a component added keeps the chase as it was.
TEST_F(BattleTest, EnemyKeepsChasingWhenItsComponentsChange) {
    PlayerController* hero = MakeHero({5, 0, 0});
    EnemyController* e = MakeEnemy({0, 0, 0});
    Enemy data;
    data.hp = 10;
    data.move = 200;
    data.attackspeed = 1;
    e->InitData(data);
    Run(0.2f);
    EXPECT_TRUE(e->spr->flipX);
    world->Destroy(e->spr.Get());
    Step();
    EXPECT_FALSE(e->spr);
    e->gameObject().AddComponent<engine::SpriteRenderer>();
    hero->transform().SetPosition({-5, 0, 0});
    Run(0.5f);
    EXPECT_LT(e->transform().Position().x, 0.8f);  // it turned back toward the hero
    EXPECT_FALSE(e->spr);                          // the handle was for the picture it had at the start
    EXPECT_EQ(e->agent->destination.x, -5);
}

// A hit that takes at least 30 % of the enemy's full hit points floats in
// yellow at 36 px instead of white at 30; smaller hits keep the plain look.
TEST_F(BattleTest, HeavyHitsFloatLargerInYellow) {
    engine::FloatingTexts* numbers = MakeHurtTexts(world);
    struct Case {
        int hit;
        bool heavy;
    } cases[] = {{29, false}, {30, true}, {80, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        EnemyController* e = MakeEnemy({0, 0, 0}, 100);
        e->BeYuJianShuSkillAttack(c.hit);
        const engine::FloatingTexts::Item& number = *numbers->Items().back();
        EXPECT_EQ(number.size, c.heavy ? 36.0f / 30.0f : 1.0f);
        const engine::Color tint = c.heavy ? EnemyController::kHeavyHitColor : engine::Color{};
        EXPECT_EQ(number.tint, tint);
        EXPECT_EQ(numbers->LookOf(number).color.b, tint.b) << "the template's white times the tint";
    }
    // Without the battle's list the number's own text takes the look.
    world->Destroy(&numbers->gameObject());
    Step();
    EnemyController* e = MakeEnemy({0, 0, 0}, 100);
    e->BeYuJianShuSkillAttack(50);
    engine::Text* text = e->gameObject().Find("HurtText")->GetComponent<engine::Text>();
    EXPECT_EQ(text->fontSize, 36);
    EXPECT_EQ(text->color, EnemyController::kHeavyHitColor);
}
