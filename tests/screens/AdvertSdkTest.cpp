// The rewarded-video layer: one callback per advert, with the first event.
#include "ScreensFixture.h"
#include "screens/AdvertOverlay.h"
#include "screens/AdvertSdk.h"
#include "screens/AdvertSdkPlayer.h"

namespace screenstest {
namespace {

// Plays adverts over the main scene and collects in heard every text the layer calls back with, so
// a test can check both the wording and that there was just one. The rebirth placement id is set
// because an advert with an empty id ends in an error instead of an overlay.
class AdvertSdkTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        GameData::Rebirth = "placement-rebirth";
        OpenMainScene();
    }
    void Play(const std::string& function) {
        AdvertSdk::Dispatcher(*world, function, [this](const std::string& text) { heard.push_back(text); });
        Frame();
    }
    AdvertOverlay* Overlay() {
        // An overlay already marked for removal can still be found in the world, so it is counted
        // as gone here.
        engine::GameObject* o = world->Find("AdvertOverlay");
        return o && !o->RemovalPending() ? o->GetComponent<AdvertOverlay>() : nullptr;
    }
    std::vector<std::string> heard;
};

TEST_F(AdvertSdkTest, AVideoWatchedToItsEndGrantsTheRewardOnceAndCounts) {
    Play(AdvertSdk::kRewardRebirth);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->CurrentPhase(), AdvertOverlay::Phase::Loading);
    // One second past loading. Running the full video length afterwards therefore ends about a
    // second after the reward, while the overlay must still be there for Close().
    RunSeconds(Overlay()->loadSeconds + 1);
    EXPECT_EQ(Overlay()->CurrentPhase(), AdvertOverlay::Phase::Playing);
    EXPECT_TRUE(heard.empty());
    RunSeconds(Overlay()->videoSeconds);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(AdvertSdk::IsRewarded(heard[0]));
    EXPECT_EQ(heard[0], "onRewardVerify reward_rebirth_v placement=placement-rebirth reward=复活 amount=1");
    EXPECT_EQ(GameData::KanGuangGao, 1);
    // The overlay goes by itself; the close button after the reward says nothing more.
    Overlay()->Close();
    RunSeconds(2);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(AdvertSdkTest, ClosingBeforeTheEndReportsTheCloseAndGrantsNothing) {
    Play(AdvertSdk::kRewardRebirth);
    RunSeconds(2);
    Press("AdvertOverlay/Panel/CloseBtn");
    Frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"onAdClose reward_rebirth_v placement=placement-rebirth"}));
    EXPECT_FALSE(AdvertSdk::IsRewarded(heard[0]));
    EXPECT_EQ(GameData::KanGuangGao, 0);
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(AdvertSdkTest, ASceneChangeDuringTheVideoStillEndsItOnce) {
    Play(AdvertSdk::kRewardRebirth);
    world->LoadSceneNow("MainScene");
    Frame();
    // Long enough for a whole advert, so an overlay that had outlived its scene would add a reward
    // to the close already heard.
    RunSeconds(8);
    EXPECT_EQ(heard, (std::vector<std::string>{"onAdClose reward_rebirth_v placement=placement-rebirth"}));
}

TEST_F(AdvertSdkTest, ItPlaysWhileTheGameIsPaused) {
    // With a time scale of 0 the scaled game time stands still, so the reward arrives only if the
    // overlay counts unscaled time.
    world->time().SetTimeScale(0);
    Play(AdvertSdk::kRewardRebirth);
    RunSeconds(7);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(AdvertSdk::IsRewarded(heard[0]));
}

TEST_F(AdvertSdkTest, AnAdvertThatCannotPlaySaysSoAtOnce) {
    GameData::FreshSkill = "";
    // Two different failures: a function name the layer does not know, and a known one whose
    // placement id was emptied above. Each reports its own error and neither leaves an overlay.
    Play("reward_unknown_v");
    Play(AdvertSdk::kRewardFreshSkill);
    EXPECT_EQ(heard, (std::vector<std::string>{"onError reward_unknown_v: unknown ad function",
                                               "onError reward_fresh_skill_v: no placement id"}));
    EXPECT_EQ(Overlay(), nullptr);
    auto request = AdvertSdk::RequestFor(AdvertSdk::kRewardNormal);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->rewardName, "灵石");
    EXPECT_EQ(request->rewardAmount, 60);
    EXPECT_EQ(request->userId, "7");
}

TEST_F(AdvertSdkTest, TheBattlePanelsVideosPlayThroughTheLayerByPlacement) {
    ASSERT_EQ(RewardedAdvert::Current, &AdvertSdkPlayer::Instance());
    std::vector<bool> results;
    RewardedAdvert::Current->Show(*world, "no-such-placement", [&](bool rewarded) { results.push_back(rewarded); });
    // The refusal must come from within Show itself, as no frame has run yet.
    EXPECT_EQ(results, (std::vector<bool>{false}));
    RewardedAdvert::Current->Show(*world, GameData::Rebirth, [&](bool rewarded) { results.push_back(rewarded); });
    Frame();
    EXPECT_EQ(results.size(), 1u);
    // Watched and paid: the battle goes on only as the overlay goes, not
    // behind its "观看完成".
    RunSeconds(Overlay()->loadSeconds + Overlay()->videoSeconds + 0.3f);
    // 0.3 seconds after the video's end the reward is earned but the overlay still shows it, so
    // the second result must not be there yet.
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->CurrentPhase(), AdvertOverlay::Phase::Rewarded);
    EXPECT_EQ(results.size(), 1u);
    // The 0.3 seconds already spent count towards this wait, so it ends just after the overlay has
    // closed itself and passed on the result.
    RunSeconds(Overlay()->closeAfterReward);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    // A third advert after a finished one shows that the player can be used again, and that
    // closing early gives false even though the advert before it was rewarded.
    RewardedAdvert::Current->Show(*world, GameData::Rebirth, [&](bool rewarded) { results.push_back(rewarded); });
    RunSeconds(1);
    Press("AdvertOverlay/Panel/CloseBtn");
    EXPECT_EQ(results, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace screenstest
