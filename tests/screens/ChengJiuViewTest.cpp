// Achievements: each type's current step with its progress, and claiming it.
#include "ScreensFixture.h"
#include "screens/ChengJiuView.h"

namespace screenstest {
namespace {

// Drives the achievement panel of the main scene with a small hand-made table and checks which
// steps it lists, how it marks them and what a claim changes. The fixture fills the shared
// GameData tables, a test sets counters there, opens the panel through its navigation button and
// reads the entries back from the object tree. Counters changed while the panel is open are
// followed by UpdateUI before the entries are read again. Claims run against scripted server
// replies, so each test waits for the expected number of replies before it looks at stones or
// steps.
constexpr const char* kPanel = "Canvas/ChengJiuView";

class ChengJiuViewTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        GameData::AllChengJiu.clear();
        GameData::ChengJiuData.clear();
        Step(1, 1, "kill 50", 50);
        Step(1, 2, "kill 100", 100);
        Step(2, 1, "clear 3", 0, 3);
        Step(2, 2, "clear 4", 0, 4);
        Step(3, 2, "starts at rank 2", 1);
        Step(4, 1, "cultivate once", 1);
        Step(6, 1, "watch once", 1);
        Step(9, 1, "no rule", 1);
        // Type 3 is put on step 1 like the rest, but its one row has rank 2, so no row matches its
        // current step.
        for (const auto& [type, rows] : GameData::AllChengJiu) GameData::ChengJiuData[type] = 1;
    }
    // The ID joins type and rank, so type 2 at rank 1 gets 201. A counted step sets cishu as its
    // goal; a chapter step leaves cishu at 0 and sets chapter.
    static void Step(int32_t type, int32_t rank, const char* title, int32_t cishu, int32_t chapter = 0) {
        auto r = std::make_shared<ChengJiu>();
        r->ID = type * 100 + rank;
        r->leixing = type;
        r->rank = rank;
        r->title = title;
        r->cishu = cishu;
        r->chapter = chapter;
        GameData::AllChengJiu[type].push_back(r);
    }
    void Open() {
        OpenMainScene();
        Press("Canvas/EnterGameView/Nav/BtnChengJiuView");
        Frame();
    }
    // Entries marked for removal still hang under Content, so they are skipped; otherwise a list
    // read right after UpdateUI could hold old and new entries together.
    std::vector<engine::GameObject*> Entries() {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* c : Obj(std::string(kPanel) + "/Box/Scroll/Content")->transform().Children())
            if (c->ActiveSelf() && !c->RemovalPending()) out.push_back(c);
        return out;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (engine::GameObject* e : Entries())
            out.push_back(e->Find("NotGet/descript")->GetComponent<engine::Text>()->text);
        return out;
    }
    // ADD_FAILURE records the miss without ending the test, so the caller still receives null.
    engine::GameObject* Entry(const std::string& title) {
        for (engine::GameObject* e : Entries())
            if (e->Find("NotGet/descript")->GetComponent<engine::Text>()->text == title) return e;
        ADD_FAILURE() << "no entry " << title;
        return nullptr;
    }
    static bool On(engine::GameObject* e, const char* path) { return e->Find(path)->ActiveSelf(); }
    static float Fill(engine::GameObject* e) {
        return e->Find("NotGet/slidebg/slide")->GetComponent<engine::Image>()->fillAmount;
    }
};

TEST_F(ChengJiuViewTest, EveryTypeShowsItsCurrentStepAndATypeWithoutAFirstStepIsLeftOut) {
    Open();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"kill 50", "clear 3", "cultivate once", "watch once", "no rule"}));
    engine::GameObject* other = Entry("no rule");
    // A type without a progress rule keeps the entry's own look.
    EXPECT_FALSE(On(other, "NotGet/Get"));
    EXPECT_TRUE(On(other, "NotGet/weiwancheng"));
}

TEST_F(ChengJiuViewTest, ACountedStepFillsItsBarAndOffersTheClaimAtItsGoal) {
    GameData::KillEnemyCount = 45;
    Open();
    engine::GameObject* kill = Entry("kill 50");
    // 45 of 50 kills is 0.9 of the bar.
    EXPECT_FLOAT_EQ(Fill(kill), 0.9f);
    EXPECT_TRUE(On(kill, "NotGet/weiwancheng"));
    EXPECT_FALSE(On(kill, "NotGet/Get"));
    EXPECT_EQ(kill->Find("NotGet/slidebg/progress")->GetComponent<engine::Text>()->text, "45/50");

    GameData::KillEnemyCount = 50;
    Get<ChengJiuView>(kPanel)->UpdateUI();
    // The entry is looked up again because a pointer taken before UpdateUI may belong to a
    // replaced entry.
    kill = Entry("kill 50");
    EXPECT_FLOAT_EQ(Fill(kill), 1);
    EXPECT_FALSE(On(kill, "NotGet/weiwancheng"));
    EXPECT_TRUE(On(kill, "NotGet/Get"));
}

TEST_F(ChengJiuViewTest, AChapterStepIsDoneOnceTheNextChapterIsOpen) {
    // With chapter 4 as the current one, chapter 3 counts as cleared and chapter 4 does not, so
    // the same value completes step 1 and leaves step 2 open.
    GameData::UserLoginData.role_data.CurChapterLv = 4;
    Open();
    engine::GameObject* third = Entry("clear 3");
    EXPECT_TRUE(On(third, "NotGet/Get"));
    EXPECT_TRUE(On(third, "NotGet/slidebg/slide"));
    EXPECT_FALSE(On(third, "NotGet/weiwancheng"));
    GameData::ChengJiuData[2] = 2;  // claimed (the server's step)
    Get<ChengJiuView>(kPanel)->UpdateUI();
    engine::GameObject* fourth = Entry("clear 4");
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(On(fourth, "NotGet/Get"));
    EXPECT_FALSE(On(fourth, "NotGet/slidebg/slide"));
    EXPECT_TRUE(On(fourth, "NotGet/weiwancheng"));
}

// The server checks and pays a claim; the list then shows the server's steps and stones.
TEST_F(ChengJiuViewTest, AClaimIsPaidByTheServerAndMovesOnUntilTheTypeIsDone) {
    // Local and server counts agree, so there are no kills to report and the list's read is the
    // one request before the claim.
    GameData::KillEnemyCount = 500;
    GameData::ServerKillEnemyCount = 500;
    // LingShi in the reply is the new total, not the amount paid: 200 before the claim, 220 after
    // it.
    auto state = [](int rank, int stones) {
        return R"({"success":"success","counters":{"KillEnemyCount":500},"steps":[{"type":1,"rank":)" +
               std::to_string(rank) + R"(}],"LingShi":)" + std::to_string(stones) + "}";
    };
    Server().Answer("/vekt/chengjiu", state(1, 200));
    Server().Answer("/vekt/chengjiureward", state(2, 220));
    Open();
    ASSERT_TRUE(AwaitReplies(1));  // the achievement screen reads the server's state
    Press(Entry("kill 50")->Find("NotGet/Get"));
    ASSERT_TRUE(AwaitReplies(2));
    // The claim names the type (1), not the row's ID (101).
    EXPECT_EQ(Server().Requests().back().query, "uid=7&session=0123456789abcdef&time=1700000000000&id=1");
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 220);
    EXPECT_EQ(GameData::ChengJiuData.Get(1), 2);
    EXPECT_EQ(Titles().front(), "kill 100");
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "220");
    // Type 1 has no row of rank 3, so reaching that step takes the type off the list.
    Server().Answer("/vekt/chengjiureward", state(3, 240));
    Press(Entry("kill 100")->Find("NotGet/Get"));
    ASSERT_TRUE(AwaitReplies(3));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 240);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"clear 3", "cultivate once", "watch once", "no rule"}));
}

TEST_F(ChengJiuViewTest, ARefusedClaimChangesNothingAndSaysSo) {
    GameData::KillEnemyCount = 500;
    // With the read refused, the list stays on the local count and step, which leaves the claim
    // button there to press.
    Server().Answer("/vekt/chengjiu", R"({"success":"fail","code":"bad_session"})", 401);
    Server().Answer("/vekt/chengjiureward", R"({"success":"fail","code":"not_done"})");
    Open();
    ASSERT_TRUE(AwaitReplies(2));  // 500 kills not reported: the main screen reports them, the list reads
    Press(Entry("kill 50")->Find("NotGet/Get"));
    ASSERT_TRUE(AwaitReplies(3));
    EXPECT_EQ(GameData::UserLoginData.role_data.LingShi, 200);
    EXPECT_EQ(GameData::ChengJiuData.Get(1), 1);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{ChengJiuView::kNotClaimed}));
}

TEST_F(ChengJiuViewTest, CultivationAndAdvertsCountTowardTheirSteps) {
    Open();
    EXPECT_FALSE(On(Entry("cultivate once"), "NotGet/Get"));
    EXPECT_FALSE(On(Entry("watch once"), "NotGet/Get"));
    // Both rows have a goal of 1, so a single count completes each.
    GameData::LianTiCount = 1;  // an upgrade bought (cultivation panel)
    GameData::KanGuangGao = 1;  // an advert watched to its end (advert layer)
    Get<ChengJiuView>(kPanel)->UpdateUI();
    EXPECT_TRUE(On(Entry("cultivate once"), "NotGet/Get"));
    EXPECT_TRUE(On(Entry("watch once"), "NotGet/Get"));
}

}  // namespace
}  // namespace screenstest
