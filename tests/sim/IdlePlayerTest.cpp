#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "battle/GameMainController.h"
#include "battle/VirtualController.h"
#include "battle_ui/FightView.h"
#include "data/EventManager.h"
#include "data/GameData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "sim/BattleSession.h"
#include "sim/IdlePlayer.h"
#include "sim/PlayBattle.h"

using simtest::OneWave;
using simtest::SimTest;

namespace {

class IdleTest : public SimTest {
protected:
    // The battle scene with the idle player; the hero starts just past level 1,
    // so the battle opens with a choice; one harmless enemy comes after 30 s.
    void Open() {
        session = std::make_unique<BattleSession>(*store);
        BattleSession::Setup setup;
        setup.profile = account;
        setup.seed = 5;
        setup.afterChapterStart = [] {
            OneWave(1, 1'000'000, 0, 0, 30);
            GameData::UserData.Exp = static_cast<float>(GameData::FightData.front()->TotleLv + 1);
        };
        std::string error;
        ASSERT_TRUE(session->Open(setup, error)) << error;
        session->World().CreateObject("IdlePlayer")->AddComponent<IdlePlayer>();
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

std::string CardName(engine::GameObject* card) {
    engine::GameObject* name = card ? card->Find("name") : nullptr;
    engine::Text* text = name ? name->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "";
}

}  // namespace

// The idle player takes the first card of the choice, whatever it offers, and
// lets the hero stand where it is with an enemy beside it.
TEST_F(IdleTest, TakesTheFirstCardAndNeverMoves) {
    Open();
    EventManager::Subscriber(EventType::AddSkill, Handler(this, &IdleTest::OnAddSkill));
    Frames(3);
    EventManager::UnSubscriber(EventType::AddSkill, Handler(this, &IdleTest::OnAddSkill));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->name, CardName(view->AllSkillItem.front().Get()));
    EXPECT_FALSE(view->SelectView->ActiveSelf());
    EXPECT_EQ(session->World().time().TimeScale(), 1);

    GameMainController* director = session->Director();
    engine::GameObject* hero = director->player.Get();
    director->BothEnemy();
    ASSERT_EQ(director->AllEnemy.size(), 1u);
    const engine::Vec3 start = hero->transform().Position();
    director->AllEnemy[0]->transform().SetPosition(start + engine::Vec3{1.5f, 0, 0});
    Frames(100);
    EXPECT_EQ(director->virtualcontrl->Directon, (engine::Vec2{}));
    EXPECT_EQ(hero->transform().Position(), start);
}

// Props: equipped while there is room; with six held the next is left behind.
TEST_F(IdleTest, EquipsPropsUntilTheRowIsFull) {
    Open();
    Frames(3);
    std::vector<std::shared_ptr<CommonProp>> common;
    for (const auto& p : GameData::Commonprop)
        if (p->ID != FightView::kHealPropID && common.size() < 7) common.push_back(p);
    ASSERT_EQ(common.size(), 7u);
    for (size_t i = 0; i < common.size(); ++i) {
        EventManager::Fire(EventType::AddCommonProp, common[i]);
        EXPECT_EQ(session->World().time().TimeScale(), 0);
        Frames(3);
        EXPECT_EQ(session->World().time().TimeScale(), 1) << i;
        EXPECT_FALSE(view->PropView->ActiveSelf()) << i;
    }
    ASSERT_EQ(GameData::HaveProp.size(), 6u);
    EXPECT_EQ(GameData::HaveProp.back(), common[5]);
}

// The balance the tables are tuned for, on a few seeds of chapter 1 with a
// new account: standing still loses (at the latest at the first boss), while
// the bot, walking and collecting, wins in three to eight minutes.
TEST_F(IdleTest, StandingStillLosesChapterOneThatTheBotWins) {
    for (uint64_t seed : {1, 2, 3}) {
        for (SimPlayer player : {SimPlayer::Idle, SimPlayer::Bot}) {
            BattleSession::Setup setup;
            setup.chapter = 1;
            setup.seed = seed;
            setup.profile = account;
            PlayOptions options;
            options.player = player;
            options.timeLimit = 900;
            BattleResult r;
            std::string error;
            ASSERT_TRUE(PlayBattle(*store, setup, options, r, error)) << error;
            EXPECT_EQ(r.player, SimPlayerName(player));
            EXPECT_GE(r.enemiesSeen, 4) << "seed " << seed << " " << r.player;  // enemies come from the start
            if (player == SimPlayer::Idle) {
                EXPECT_FALSE(r.won) << "seed " << seed;
                EXPECT_EQ(r.ended, "GameFail") << "seed " << seed;
            } else {
                EXPECT_TRUE(r.won) << "seed " << seed;
                EXPECT_GE(r.seconds, 180) << "seed " << seed;
                EXPECT_LE(r.seconds, 480) << "seed " << seed;
            }
        }
    }
}
