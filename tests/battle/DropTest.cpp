#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/CommonPropItem.h"
#include "battle/PropItem.h"

using battletest::BattleTest;

namespace {

// Moves the random source on until its next draws in [0, 100) are a gem roll
// of `gem` and a common-prop roll that passes its 1 %.
void NextDeathDropsAProp(bool gem) {
    for (;;) {
        engine::Random copy = engine::Rng();
        const bool gemRoll = copy.Range(0, 100) < 60;
        const bool propRoll = copy.Range(0, 100) < 1;
        if (gemRoll == gem && propRoll) return;
        engine::Rng().Next();
    }
}

std::shared_ptr<CommonProp> PropOfRarity(int rare) {
    auto p = std::make_shared<CommonProp>();
    p->rare = rare;
    p->res = "buyi";
    return p;
}

}  // namespace

// The 1 % roll drops the common prop drawn, on the plate of its rarity, once per battle.
TEST_F(BattleTest, CommonPropDropsByItsRarityAndOnlyOnce) {
    struct Case {
        int rare;
        const char* perfab;
    } cases[] = {{3, "ZiProp"}, {2, "LanProp"}, {1, "LveProp"}, {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rare);
        auto prop = PropOfRarity(c.rare);
        GameData::Commonprop = {prop};
        EnemyController* e = MakeEnemy({4, 5, 0}, 1);
        NextDeathDropsAProp(false);
        e->Die();
        if (c.perfab) {
            engine::GameObject* drop = world->Find(c.perfab);
            ASSERT_NE(drop, nullptr);
            EXPECT_EQ(drop->transform().Position(), (engine::Vec3{4, 5, 0}));
            EXPECT_EQ(drop->GetComponent<CommonPropItem>()->data, prop);
            EXPECT_TRUE(GameData::Commonprop.empty());
            world->Destroy(drop);
        } else {
            // A rarity without a template drops nothing and keeps the prop.
            for (const char* name : {"ZiProp", "LanProp", "LveProp"}) EXPECT_EQ(world->Find(name), nullptr);
            EXPECT_EQ(GameData::Commonprop.size(), 1u);
        }
        Step();
    }
}

TEST_F(BattleTest, NoCommonPropDropsWhenNoneIsLeft) {
    GameData::Commonprop.clear();
    EnemyController* e = MakeEnemy({0, 0, 0}, 1);
    NextDeathDropsAProp(false);
    e->Die();
    for (const char* name : {"ZiProp", "LanProp", "LveProp"}) EXPECT_EQ(world->Find(name), nullptr);
}

// A boss drops the super prop of the first skill whose upgrade list is empty
// and whose prop has not dropped yet in this battle; ordinary enemies never do.
TEST_F(BattleTest, BossDropsTheSuperPropOfTheFirstFullyUpgradedSkill) {
    auto step = std::make_shared<SkillUp>();
    GameData::SkillExpLv[1] = {step};  // skill 1 still has an upgrade to take
    GameData::SkillExpLv[2] = {};
    GameData::SkillExpLv[3] = {};
    for (int id : {1, 2, 3}) {
        GameData::isHaveSprop[id] = false;
        auto skill = std::make_shared<Skill>();
        skill->ID = id;
        GameData::UserData.HaveSkill.push_back(skill);
        auto prop = std::make_shared<SuperProp>();
        prop->superskillid = id;
        prop->res = "yujian";
        GameData::AllProp.push_back(prop);
    }

    EnemyController* grunt = MakeEnemy({0, 0, 0}, 1);
    grunt->Die();
    EXPECT_EQ(world->Find("propitem"), nullptr);
    EXPECT_FALSE(GameData::isHaveSprop.Get(2));

    for (int expected : {2, 3}) {
        SCOPED_TRACE(expected);
        EnemyController* boss = MakeEnemy({1, 2, 0}, 1, 10, 1.5f, "langwang");
        boss->Die();
        engine::GameObject* drop = world->Find("propitem");
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->transform().Position(), (engine::Vec3{1, 2, 0}));
        PropItem* item = drop->GetComponent<PropItem>();
        EXPECT_EQ(item->propdata, GameData::AllProp[expected - 1]);
        EXPECT_EQ(item->skilldata, GameData::UserData.HaveSkill[expected - 1]);
        EXPECT_TRUE(GameData::isHaveSprop.Get(expected));
        world->Destroy(drop);
        Step();
    }
    EXPECT_FALSE(GameData::isHaveSprop.Get(1));

    // Every fully upgraded skill has had its prop: no more drops.
    EnemyController* boss = MakeEnemy({0, 0, 0}, 1, 10, 1.5f, "langwang");
    boss->Die();
    EXPECT_EQ(world->Find("propitem"), nullptr);
}
