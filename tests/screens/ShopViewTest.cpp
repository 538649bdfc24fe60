// The shop: the tier tables, the two chests and their prices, the opening
// view that reveals one fragment per tap, and the advert.
#include "ScreensFixture.h"
#include "engine/draw/AnimationPlayer.h"
#include "screens/AdvertOverlay.h"
#include "screens/ShopView.h"

namespace screenstest {
namespace {

// Plays the shop as a player would: opens it from the main scene, buys a chest or watches an
// advert, and checks the screen, GameData and the requests sent. For a chest, AnswerChest scripts
// the reply, the tap sends the purchase, AwaitReplies lets it be handled, and taps on the opened
// chest then reveal the fragments until the view closes onto the result grid. Request counts run
// on through a test, so they are read after the shop is open and compared as differences. Stones
// after a purchase or an advert are those named in the server's reply.
constexpr const char* kPanel = "Canvas/ShopView";

class ShopViewTest : public ScreensTest {
protected:
    // Loads the main scene anew, so calling it again in a loop starts from a fresh shop. Script
    // the answers first where a server is wanted: Server() creates the ServerManager on its first
    // call, and without one the wait below ends at once.
    ShopView* Open() {
        OpenMainScene();
        // The main screen reads the achievement state when a server is there.
        RunUntil([] { return !ServerManager::Instance || ServerManager::Instance->Runner().InFlight() == 0; });
        Press("Canvas/EnterGameView/Nav/BtnShopView");
        Frame();
        return Get<ShopView>(kPanel);
    }
    std::string P(const std::string& path) { return std::string(kPanel) + "/" + path; }
    // Counts by each cell's own active flag, so the result does not depend on whether the view
    // around the grid is shown. Cells already marked for removal are left out because they can
    // still be listed as children.
    std::vector<engine::GameObject*> Grid() {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* c : Obj(P("QiuYuanView/Box/Layout"))->transform().Children())
            if (c->ActiveSelf() && !c->RemovalPending()) out.push_back(c);
        return out;
    }
    // The server's answer to a chest: `count` fragments of the first tier's
    // first kind, the stones left, the draws counted.
    void AnswerChest(int count, int32_t stonesLeft, int draws) {
        // One id is used for the whole chest, so five fragments give items [N,N,N,N,N] but a
        // single fragments entry with num 5. That is why the tests expect one entry in
        // FragmentData.
        const int32_t id = GameData::AllSuiPian.ValueAt(0).front()->ID;
        std::string items;
        for (int i = 0; i < count; ++i) items += (i ? "," : "") + std::to_string(id);
        Server().Answer("/vekt/shopchest", R"({"success":"success","items":[)" + items + R"(],"LingShi":)" +
                                               std::to_string(stonesLeft) + R"(,"QiuDaoCount":)" +
                                               std::to_string(draws) + R"(,"fragments":[{"id":)" + std::to_string(id) +
                                               R"(,"num":)" + std::to_string(count) + "}]}");
    }
    // Taps the open chest until the opening view closes; the number of taps.
    int TapUntilClosed(const std::string& chest) {
        // The count includes the final tap that closes the view, so a chest of n fragments
        // untouched so far gives n + 1. The cap of 100 ends the loop if the view stays open.
        int taps = 0;
        while (Shown(P("ChouKaAnimView")) && taps < 100) {
            Press(P("ChouKaAnimView/" + chest));
            Frame();
            ++taps;
        }
        return taps;
    }
};

TEST_F(ShopViewTest, ADrawValueFallsInTheFirstTierAtOrAboveIt) {
    struct Case {
        const std::vector<int32_t>* table;
        int32_t value, tier;
    };
    // The bounds are inclusive: 65 is still tier 1 in the first table and 66 is already tier 2; in
    // the second table the same step lies between 40 and 41. A value above the last bound, such as
    // 101, belongs to no tier and gives 0.
    const Case cases[] = {{&GameData::CangQiong, 1, 1},  {&GameData::CangQiong, 65, 1}, {&GameData::CangQiong, 66, 2},
                          {&GameData::CangQiong, 90, 2}, {&GameData::CangQiong, 98, 3}, {&GameData::CangQiong, 99, 4},
                          {&GameData::XingChen, 40, 1},  {&GameData::XingChen, 41, 2},  {&GameData::XingChen, 88, 3},
                          {&GameData::XingChen, 89, 4},  {&GameData::XingChen, 101, 0}};
    for (const Case& c : cases) EXPECT_EQ(ShopView::TierOf(*c.table, c.value), c.tier) << c.value;

    // Every draw takes an item of its tier's group and keeps it.
    for (int i = 0; i < 200; ++i) {
        // Starts at 0, the value for no tier, so a draw that left it unset would fail the range
        // check below.
        int32_t tier = 0;
        std::shared_ptr<Item> item = ShopView::DrawFragment(GameData::XingChen, &tier);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(tier, 1);
        EXPECT_LE(tier, 4);
        EXPECT_EQ(item->skill, tier);
    }
    // One entry per draw: repeated fragments are kept as separate entries, not merged.
    EXPECT_EQ(GameData::HaveSuiPian.size(), 200u);
}

TEST_F(ShopViewTest, EachChestHasItsPriceAndItsMessage) {
    struct Case {
        int goods;
        int32_t stones;
        bool bought;
        const char* message;
    };
    // Each chest is tried one stone short and with exactly its price: 149 and 150 for goods 3, 299
    // and 300 for goods 4. The goods number also builds the button's path and is the id sent to
    // the server.
    const Case cases[] = {{3, 149, false, "灵石不足，开启需要150灵石"},
                          {3, 150, true, ""},
                          {4, 299, false, "灵石不足，开启需要300灵石"},
                          {4, 300, true, ""}};
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.goods) + " with " + std::to_string(c.stones));
        GameData::UserLoginData.role_data.LingShi = c.stones;
        // GameData outlives the reloaded scene, so the 1 left by a bought chest would spoil the
        // next row's expected 0.
        GameData::QiuDaoCount = 0;
        AnswerChest(c.goods == 3 ? 5 : 12, 0, 1);
        Open();
        // Read after Open, since the main screen may have sent requests of its own.
        requests = Server().RequestCount();
        Press(P("Box/WuPin" + std::to_string(c.goods) + "/BtnWuPin" + std::to_string(c.goods)));
        // A refused tap sends nothing, so waiting for a reply there would run into the deadline
        // and fail.
        if (c.bought) {
            ASSERT_TRUE(AwaitReplies(requests + 1));
        }
        Frame();
        EXPECT_EQ(Shown(P("ChouKaAnimView")), c.bought);
        EXPECT_EQ(GameData::QiuDaoCount, c.bought ? 1 : 0);
        if (c.bought) {
            EXPECT_EQ(
                Server().Requests().back().target,
                "/vekt/shopchest?uid=7&session=0123456789abcdef&time=1700000000000&id=" + std::to_string(c.goods));
            EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 0);
            EXPECT_EQ(TextOf(P("Box/Have/Lingshitext")), "0");
            EXPECT_EQ(GameData::FragmentData.size(), 1u);  // the server's stock
            EXPECT_TRUE(TipsShown().empty());
        } else {
            EXPECT_EQ(Server().RequestCount(), requests);  // too few stones: nothing asked
            EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, c.stones);
            EXPECT_EQ(TipsShown(), (std::vector<std::string>{c.message}));
        }
        // Clears the message before the next row, whose expected list holds its own message or
        // none.
        RunSeconds(1.6f);
    }
}

// The server can refuse what the client thought it could pay: nothing opens.
TEST_F(ShopViewTest, ARefusedPurchaseOpensNothing) {
    Server().Answer("/vekt/shopchest", R"({"success":"fail","code":"not_enough_lingshi"})");
    GameData::UserLoginData.role_data.LingShi = 1000;
    Open();
    // The client holds 1000 stones and passes its own check, so the request does go out and the
    // refusal comes from the server.
    size_t requests = Server().RequestCount();
    Press(P("Box/WuPin3/BtnWuPin3"));
    ASSERT_TRUE(AwaitReplies(requests + 1));
    Frame();
    EXPECT_FALSE(Shown(P("ChouKaAnimView")));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 1000);
    // The refusal code is shown with the same text, price included, as the client's own check for
    // this chest.
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"灵石不足，开启需要150灵石"}));
}

TEST_F(ShopViewTest, TheOpeningRevealsOneFragmentPerTapThenCloses) {
    GameData::UserLoginData.role_data.LingShi = 450;
    // 450 stones less the price of 150 leaves 300, which is just enough for the star chest bought
    // later in this test.
    AnswerChest(5, 300, 1);
    ShopView* shop = Open();
    size_t requests = Server().RequestCount();
    Press(P("Box/WuPin3/BtnWuPin3"));
    ASSERT_TRUE(AwaitReplies(requests + 1));
    Frame();
    EXPECT_TRUE(Shown(P("ChouKaAnimView/xiangzi2")));
    EXPECT_FALSE(Shown(P("ChouKaAnimView/xiangzi1")));
    EXPECT_FALSE(Shown(P("ChouKaAnimView/xiangzi3")));
    // The grid is already filled with all five before the first tap; the taps reveal them one at a
    // time.
    EXPECT_EQ(Grid().size(), 5u);

    Press(P("ChouKaAnimView/xiangzi2"));
    Frame();
    // The index counts the fragments revealed so far and goes back to 0 when the view closes.
    EXPECT_EQ(shop->index, 1);
    ASSERT_TRUE(shop->CurAnimItem);
    EXPECT_EQ(shop->CurAnimItem->transform().Parent(), Obj(P("ChouKaAnimView")));
    EXPECT_EQ(shop->CurAnimItem->GetComponent<engine::AnimationPlayer>()->CurrentState(), "Move");
    EXPECT_EQ(Get<engine::AnimationPlayer>(P("ChouKaAnimView/xiangzi2"))->CurrentState(), "play");
    EXPECT_NE(shop->CurAnimItem->GetComponent<engine::Image>()->sprite, nullptr);
    // The 1 is the tap made above. Taps two to five reveal the remaining fragments and the sixth
    // closes the view.
    EXPECT_EQ(1 + TapUntilClosed("xiangzi2"), 6);  // five fragments, then the sixth tap closes
    EXPECT_EQ(shop->index, 0);
    EXPECT_FALSE(shop->CurAnimItem);
    EXPECT_TRUE(Shown(P("QiuYuanView")));

    // The star chest: twelve fragments, thirteen taps; the grid shows only its own.
    Press(P("QiuYuanView/Box/BtnLingQu"));
    EXPECT_FALSE(Shown(P("QiuYuanView")));
    AnswerChest(12, 0, 2);
    Press(P("Box/WuPin4/BtnWuPin4"));
    // The count was read before the first purchase, so the second reply makes it two more.
    ASSERT_TRUE(AwaitReplies(requests + 2));
    Frame();
    EXPECT_TRUE(Shown(P("ChouKaAnimView/xiangzi3")));
    EXPECT_FALSE(Shown(P("ChouKaAnimView/xiangzi2")));
    EXPECT_EQ(Grid().size(), 12u);
    // HaveSuiPian gathers over both chests, 5 + 12 = 17, while the grid is cleared and holds just
    // the 12 of the latest.
    EXPECT_EQ(GameData::HaveSuiPian.size(), 17u);
    EXPECT_EQ(GameData::QiuDaoCount, 2);
    EXPECT_EQ(TapUntilClosed("xiangzi3"), 13);
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 0);
    // Counts the tier lines over the whole test: five from the first chest and none from the
    // twelve fragments of the second.
    int tiers = 0;
    for (const auto& l : logLines) tiers += l.starts_with("阶级 = ");
    EXPECT_EQ(tiers, 5);  // only the azure chest logs its tiers
}

TEST_F(ShopViewTest, TheMainScreensStonesFollowTheShopAndStayAfterItCloses) {
    GameData::UserLoginData.role_data.LingShi = 200;
    GameData::UserLoginData.role_data.GetDimondCount = 3;
    GameData::UserLoginData.role_data.TianCiQiYuanCount = 2;
    Open();
    EXPECT_EQ(TextOf(P("Box/WuPin1/Count/LingShiCount")), "3次");
    EXPECT_EQ(TextOf(P("Box/WuPin2/Count/TCQYCount")), "2次");
    // 50 is the total the reply names, not a sum worked out from the 200 held.
    AnswerChest(5, 50, 1);
    size_t requests = Server().RequestCount();
    Press(P("Box/WuPin3/BtnWuPin3"));
    ASSERT_TRUE(AwaitReplies(requests + 1));
    Frame();
    TapUntilClosed("xiangzi2");
    // Taking the fragments closes the result view; the shop itself is still open when the top bar
    // is read next.
    Press(P("QiuYuanView/Box/BtnLingQu"));
    // The top bar above the shop shows what the server holds at once, not
    // the old stones until the shop closes.
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "50");
    Press(P("Box/Close"));
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "50");
}

TEST_F(ShopViewTest, WithoutAServerTheAdvertIsOnlyLogged) {
    // Nothing in this test calls Server(), so the fixture adds no ServerManager. The placement id
    // is set before the tap because the overlay's log line must name it.
    GameData::AddLingShi = "placement-lingshi";
    Open();
    Press(P("Box/WuPin1/BtnWuPin1"));
    Frame();
    engine::GameObject* overlay = world->Find("AdvertOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(Logged("AdvertSdk: load reward_normal_v placement=placement-lingshi user=7"));
    // Long enough for the advert to run to its end and log the reward; the further 1.5 seconds
    // below let the overlay go away.
    RunSeconds(6);
    EXPECT_TRUE(Logged("onRewardVerify reward_normal_v placement=placement-lingshi reward=灵石 amount=60"));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 200);  // the client grants nothing itself
    // The advert is counted as watched even though no stones are granted.
    EXPECT_EQ(GameData::KanGuangGao, 1);
    RunSeconds(1.5f);
    EXPECT_EQ(world->Find("AdvertOverlay"), nullptr);
}

// A finished advert is reported to the server, which pays what the overlay
// promised; the shop then shows the server's stones and count.
TEST_F(ShopViewTest, AFinishedAdvertIsPaidByTheServerAndTheCountMoves) {
    GameData::AddLingShi = "bw_rv_add_ling_shi";
    Server().Answer(
        "/vekt/advertreward",
        R"({"success":"success","repeated":false,"LingShi":260,"GetDimondCount":1,"KanGuangGao":1,"today":1,"daily_cap":10})");
    Open();
    EXPECT_EQ(TextOf(P("Box/WuPin1/Count/LingShiCount")), "0次");
    size_t requests = Server().RequestCount();
    Press(P("Box/WuPin1/BtnWuPin1"));
    // Runs past the end of the advert, which is when the report to the server is sent.
    RunSeconds(5.6f);
    ASSERT_TRUE(AwaitReplies(requests + 1));
    Frame();
    // The query is checked at both ends because the part of trans_id after "7-" is not fixed by
    // the test. The ending holds 灵石 as percent-encoded UTF-8, three bytes to a character.
    const std::string query = Server().Requests().back().query;
    EXPECT_TRUE(
        query.starts_with("uid=7&session=0123456789abcdef&time=1700000000000&placement=bw_rv_add_ling_shi&trans_id=7-"))
        << query;
    EXPECT_TRUE(query.ends_with("&reward_name=%E7%81%B5%E7%9F%B3&reward_amount=60")) << query;
    // 200 stones and the promised 60 make 260, the total the reply carries.
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 260);
    EXPECT_EQ(GameData::KanGuangGao, 1);
    EXPECT_EQ(TextOf(P("Box/Have/Lingshitext")), "260");
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "260") << "the top bar follows";
    EXPECT_EQ(TextOf(P("Box/WuPin1/Count/LingShiCount")), "1次");
    EXPECT_TRUE(Logged("onRewardVerify reward_normal_v placement=bw_rv_add_ling_shi reward=灵石 amount=60"));

    // The day's cap: the overlay says so and nothing is granted.
    Server().Answer("/vekt/advertreward", R"({"success":"fail","code":"daily_cap"})");
    // Gives the first overlay time to disappear, so that the next tap and the status text belong
    // to a new one.
    RunSeconds(2);
    Press(P("Box/WuPin1/BtnWuPin1"));
    RunSeconds(5.6f);
    ASSERT_TRUE(AwaitReplies(requests + 2));
    Frame();
    // Read while the overlay is still up; the refusal is told there and the stones and the count
    // stay as the first advert left them.
    EXPECT_EQ(TextOf("AdvertOverlay/Panel/StatusText"), "今日奖励次数已用完");
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 260);
    EXPECT_EQ(TextOf(P("Box/WuPin1/Count/LingShiCount")), "1次");
}

}  // namespace
}  // namespace screenstest
