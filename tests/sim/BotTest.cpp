#include <gtest/gtest.h>

#include <algorithm>

#include "SimTestSupport.h"
#include "battle/GameMainController.h"
#include "battle/PlayerController.h"
#include "battle/VirtualController.h"
#include "battle_ui/FightView.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "sim/AutoplayBot.h"
#include "sim/BattleSession.h"

using simtest::OneWave;
using simtest::SimTest;

namespace {

class BotTest : public SimTest {
protected:
    // The battle scene with the bot, the hero starting with `exp`, one harmless enemy far off.
    // exp < 0: just past the first level, so the battle opens with a choice.
    void Open(float exp = 0) {
        session = std::make_unique<BattleSession>(*store);
        BattleSession::Setup setup;
        setup.profile = account;
        setup.seed = 5;
        setup.afterChapterStart = [exp] {
            OneWave(1, 1'000'000, 0, 0, 30);
            GameData::UserData.Exp = exp >= 0 ? exp : static_cast<float>(GameData::FightData.front()->TotleLv + 1);
        };
        std::string error;
        ASSERT_TRUE(session->Open(setup, error)) << error;
        session->World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();
        view = dynamic_cast<FightView*>(session->Director()->Fightview.Get());
        ASSERT_NE(view, nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->Frame(0.02f);
    }

public:
    void OnAddSkill(const std::shared_ptr<Skill>& s) { picked.push_back(s); }

protected:
    std::unique_ptr<BattleSession> session;
    FightView* view = nullptr;
    std::vector<std::shared_ptr<Skill>> picked;
};

}  // namespace

// A starting experience past level 1 opens the battle with a choice; the bot
// presses the card of the skill it rates best, and the battle goes on.
TEST_F(BotTest, BotPicksTheBestCardOfTheLevelUpChoice) {
    Open(-1);
    EventManager::Subscriber(EventType::AddSkill, Handler(this, &BotTest::OnAddSkill));
    Frames(3);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_TRUE(picked[0]->ishave);
    EXPECT_FALSE(view->SelectView->ActiveSelf());
    EXPECT_EQ(session->World().time().TimeScale(), 1);
    // Of the three skills on the cards, the one taken has the best score.
    int best = -1;
    for (const auto& card : view->AllSkillItem) {
        const std::string& name = card->Find("name")->GetComponent<engine::Text>()->text;
        for (const auto& s : GameData::UserData.HaveSkill)
            if (s->name == name && s != picked[0]) best = std::max(best, AutoplayBot::CardScore(*s, 0));
    }
    Skill before = *picked[0];
    before.ishave = false;  // as it was on its card
    EXPECT_GE(AutoplayBot::CardScore(before, 0), best);
    EventManager::UnSubscriber(EventType::AddSkill, Handler(this, &BotTest::OnAddSkill));
}

// The bot's taste: new skills until it has five, then upgrades first.
TEST(AutoplayBotScore, NewSkillsUntilFiveThenUpgrades) {
    Skill owned, fresh;
    owned.ID = 10;  // the skill it likes least
    owned.ishave = true;
    fresh.ID = 3;  // the skill it likes most
    EXPECT_GT(AutoplayBot::CardScore(fresh, 4), AutoplayBot::CardScore(owned, 4));
    EXPECT_LT(AutoplayBot::CardScore(fresh, 5), AutoplayBot::CardScore(owned, 5));
}

// Props picked up: the bot equips them through the panel's button; with six
// held it leaves a piece of equipment, but makes room for a super prop by
// throwing one away from the held-prop row.
TEST_F(BotTest, BotEquipsPropsAndMakesRoomForASuperProp) {
    Open();
    Frames(2);
    std::vector<std::shared_ptr<CommonProp>> common;
    for (const auto& p : GameData::Commonprop)
        if (p->ID != FightView::kHealPropID && common.size() < 7) common.push_back(p);
    ASSERT_EQ(common.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        EventManager::Fire(EventType::AddCommonProp, common[i]);
        EXPECT_EQ(session->World().time().TimeScale(), 0);
        Frames(2);
        EXPECT_EQ(session->World().time().TimeScale(), 1) << i;
        EXPECT_FALSE(view->PropView->ActiveSelf());
        ASSERT_EQ(GameData::HaveProp.size(), i + 1);
    }

    // A seventh piece finds no room: left behind.
    EventManager::Fire(EventType::AddCommonProp, common[6]);
    Frames(2);
    EXPECT_EQ(session->World().time().TimeScale(), 1);
    EXPECT_EQ(GameData::HaveProp.size(), 6u);
    EXPECT_EQ(std::count(GameData::HaveProp.begin(), GameData::HaveProp.end(), common[6]), 0);

    // A super prop takes the place of the first piece held.
    const std::shared_ptr<SuperProp> super = GameData::AllProp.front();
    EventManager::Fire(EventType::AddProp, super);
    Frames(3);
    EXPECT_EQ(session->World().time().TimeScale(), 1);
    EXPECT_FALSE(view->PropView->ActiveSelf());
    ASSERT_EQ(GameData::HaveProp.size(), 6u);
    EXPECT_EQ(GameData::HaveProp.back(), super);
    EXPECT_EQ(std::count(GameData::HaveProp.begin(), GameData::HaveProp.end(), common[0]), 0);
    bool superSkill = false;
    for (const auto& s : GameData::UserData.HaveSkill)
        superSkill = superSkill || (s->ID == super->superskillid && s->isSuperSkill);
    EXPECT_TRUE(superSkill);
}

// The bot steers through the joystick: it walks away from an enemy next to the hero.
TEST_F(BotTest, BotWalksAwayFromAnEnemy) {
    Open();
    Frames(2);
    GameMainController* director = session->Director();
    engine::GameObject* hero = director->player.Get();
    // The enemy of the wave comes after 30 s; put one beside the hero now.
    director->BothEnemy();
    ASSERT_EQ(director->AllEnemy.size(), 1u);
    const engine::Vec3 start = hero->transform().Position();
    director->AllEnemy[0]->transform().SetPosition(start + engine::Vec3{1.5f, 0, 0});
    Frames(10);
    EXPECT_NE(director->virtualcontrl->Directon, (engine::Vec2{}));
    const engine::Vec3 now = hero->transform().Position();
    EXPECT_LT(now.x, start.x - 0.1f);  // away from the enemy on its right
}

// The game's --autoplay: every battle scene the world opens gets a bot that
// takes its time on the panels and collects at the end.
TEST_F(BotTest, EnableAddsTheBotToTheBattleScene) {
    session = std::make_unique<BattleSession>(*store);
    BattleSession::Setup setup;
    setup.profile = account;
    std::string error;
    ASSERT_TRUE(session->Open(setup, error)) << error;
    AutoplayBot::Enable(session->World());
    Frames(2);
    engine::GameObject* obj = session->World().Find("AutoplayBot");
    ASSERT_NE(obj, nullptr);
    AutoplayBot* bot = obj->GetComponent<AutoplayBot>();
    ASSERT_NE(bot, nullptr);
    EXPECT_GT(bot->thinkDelay, 0);
    EXPECT_TRUE(bot->pressEndButtons);
    Frames(2);
    size_t bots = 0;
    for (engine::GameObject* root : session->World().Roots()) bots += root->GetComponent<AutoplayBot>() ? 1 : 0;
    EXPECT_EQ(bots, 1u);  // one, however many frames pass
}
