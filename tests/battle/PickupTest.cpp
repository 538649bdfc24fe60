#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/CommonPropItem.h"
#include "battle/JingYanItem.h"
#include "battle/PropItem.h"
#include "engine/draw/AnimationPlayer.h"
#include "engine/draw/SpriteRenderer.h"

using battletest::BattleTest;

// A gem within 1 unit of the hero's feet (0.7 below the centre) slides in;
// one 1.01 units away waits.
TEST_F(BattleTest, GemIsPulledOnlyWithinOneUnitOfTheFeet) {
    MakeHero({0, 0.7f, 0});  // its feet at the origin
    engine::GameObject* near = Spawn("JingYan", {0, -1, 0});
    engine::GameObject* far = Spawn("JingYan", {0, -1.01f, 0});
    Step();
    EXPECT_NEAR(near->transform().Position().y, -0.8f, 1e-5f);  // a fifth of the gap at 50 fps
    EXPECT_FLOAT_EQ(far->transform().Position().y, -1.01f);
}

// The hero collects a gem on contact: the total grows by EeachExp and is announced.
TEST_F(BattleTest, HeroCollectsGemsIntoItsRunningTotal) {
    GameData::EeachExp = 120;
    GameData::UserData.Exp = 30;
    MakeHero({0, 0, 0});
    Step();
    engine::Handle<engine::GameObject> gem = Spawn("JingYan", {0.2f, 0, 0});
    Spawn("JingYan", {-0.2f, 0, 0});
    Step();
    Step();
    EXPECT_FALSE(gem);
    ASSERT_EQ(events.addExp.size(), 3u);
    EXPECT_FLOAT_EQ(events.addExp[0], 30);
    EXPECT_FLOAT_EQ(events.addExp[1], 150);
    EXPECT_FLOAT_EQ(events.addExp[2], 270);
}

// Two props touched in the same frame fire two events, each with its own
// record; an enemy walking over a prop leaves it in place.
TEST_F(BattleTest, PropsAnnounceThemselvesToTheHeroOnly) {
    auto a = std::make_shared<CommonProp>();
    a->res = "buyi";
    a->ID = 1;
    auto b = std::make_shared<CommonProp>();
    b->res = "maxie";
    b->ID = 2;
    auto super = std::make_shared<SuperProp>();
    super->res = "yujian";
    super->superskillid = 1;

    engine::GameObject* pa = Spawn("LveProp", {20, 0, 0});
    pa->GetComponent<CommonPropItem>()->InitData(a);
    engine::GameObject* pb = Spawn("ZiProp", {20, 0.3f, 0});
    pb->GetComponent<CommonPropItem>()->InitData(b);
    engine::GameObject* ps = Spawn("propitem", {20, -0.3f, 0});
    ps->GetComponent<PropItem>()->InitData(nullptr, super);
    EXPECT_NE(pa->GetComponent<engine::SpriteRenderer>()->sprite, nullptr);
    EXPECT_NE(ps->GetComponent<engine::SpriteRenderer>()->sprite, nullptr);

    MakeEnemy({20, 0, 0});
    Run(0.2f);
    EXPECT_TRUE(events.commonProps.empty());
    EXPECT_TRUE(events.props.empty());

    engine::Handle<engine::GameObject> ha = pa, hb = pb, hs = ps;
    MakeHero({20, 0, 0});
    Step();
    ASSERT_EQ(events.commonProps.size(), 2u);
    EXPECT_NE(events.commonProps[0], events.commonProps[1]);
    EXPECT_TRUE(events.commonProps[0] == a || events.commonProps[1] == a);
    ASSERT_EQ(events.props.size(), 1u);
    EXPECT_EQ(events.props[0], super);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hb);
    EXPECT_FALSE(hs);
}

TEST_F(BattleTest, DeathPuffRemovesItselfWhenItHasPlayed) {
    engine::Handle<engine::GameObject> puff = Spawn("DiePuff");
    Run(0.3f);
    EXPECT_TRUE(puff);
    Run(0.1f);
    EXPECT_FALSE(puff);
}
