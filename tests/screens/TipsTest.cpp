/*
 * Checks the life of the short messages raised with Tips::Show: where they hang, how long they
 * stay, how they stack and what removes them early. Each test opens the main scene, activates a
 * panel and raises messages on it, then moves time forward and compares the texts still showing.
 * The times add up from one RunSeconds to the next, so changing one step shifts the age of the
 * messages in the steps after it.
 */
#include "ScreensFixture.h"
#include "engine/ui/RectTransform.h"

namespace screenstest {
namespace {

using TipsTest = ScreensTest;

TEST_F(TipsTest, AMessageShowsOverThePanelsParentAndGoesAfterOneAndAHalfSeconds) {
    OpenMainScene();
    engine::GameObject* panel = Obj("Canvas/ShopView");
    panel->SetActive(true);
    Tips* first = Tips::Show(*panel, "第一条");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().transform().Parent(), Obj("Canvas"));
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第一条"}));

    // A second message half a second later: both show until the first goes.
    RunSeconds(0.5f);
    ASSERT_NE(Tips::Show(*panel, "第二条"), nullptr);
    // The first message is now 1.4 s old and the second 0.9 s, so neither has reached its limit.
    RunSeconds(0.9f);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第一条", "第二条"}));
    RunSeconds(0.2f);  // 1.6 s after the first
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第二条"}));
    RunSeconds(0.45f);  // just past 1.5 s after the second
    EXPECT_TRUE(TipsShown().empty());
}

TEST_F(TipsTest, MessagesShownTogetherStackEightPixelsApartAndAFreedPlaceIsTakenAgain) {
    OpenMainScene();
    engine::GameObject* panel = Obj("Canvas/ShopView");
    panel->SetActive(true);
    // The stack grows downwards: a later slot has a smaller y, so the upper message minus the
    // lower one gives one height plus the gap.
    auto top = [](Tips* t) { return t->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition.y; };
    Tips* a = Tips::Show(*panel, "一");
    RunSeconds(0.3f);
    Tips* b = Tips::Show(*panel, "二");
    Tips* c = Tips::Show(*panel, "三");
    ASSERT_TRUE(a && b && c);
    const float height = a->gameObject().GetComponent<engine::RectTransform>()->sizeDelta.y;
    EXPECT_EQ(a->Slot(), 0);
    EXPECT_EQ(b->Slot(), 1);
    EXPECT_EQ(c->Slot(), 2);
    EXPECT_FLOAT_EQ(top(a) - top(b), height + Tips::kGap);
    EXPECT_FLOAT_EQ(top(b) - top(c), height + Tips::kGap);
    RunSeconds(0.5f);
    // The first goes; the next message takes its place at the top.
    RunSeconds(0.8f);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"二", "三"}));
    // Slots 1 and 2 are still taken, so the new message gets the lowest free slot, 0, rather than
    // going below them as 3.
    Tips* d = Tips::Show(*panel, "四");
    EXPECT_EQ(d->Slot(), 0);
}

TEST_F(TipsTest, MessagesCloseWithThePanelThatRaisedThem) {
    OpenMainScene();
    engine::GameObject* shop = Obj("Canvas/ShopView");
    engine::GameObject* skills = Obj("Canvas/SkillView");
    shop->SetActive(true);
    skills->SetActive(true);
    Tips::Show(*shop, "商店的");
    Tips::Show(*skills, "技能的");
    Frame();
    shop->SetActive(false);
    Frame();
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"技能的"}));
}

TEST_F(TipsTest, AMessageGoesEvenWhileTheGameIsPaused) {
    OpenMainScene();
    // With the time scale at 0 scaled time stands still, so the message can only leave if its age
    // is counted in unscaled time.
    world->time().SetTimeScale(0);
    Obj("Canvas/ChapterView")->SetActive(true);
    ASSERT_NE(Tips::Show(*Obj("Canvas/ChapterView"), "暂停中"), nullptr);
    RunSeconds(1.4f);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"暂停中"}));
    RunSeconds(0.2f);
    EXPECT_TRUE(TipsShown().empty());
}

}  // namespace
}  // namespace screenstest
