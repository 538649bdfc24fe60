#include "ScreensFixture.h"

namespace screenstest {
namespace {

using TipsTest = ScreensTest;

TEST_F(TipsTest, AMessageShowsOverThePanelsParentAndGoesAfterOneAndAHalfSeconds) {
    OpenMainScene();
    engine::GameObject* panel = Obj("Canvas/ShopView");
    Tips* first = Tips::Show(*panel, "第一条");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().transform().Parent(), Obj("Canvas"));
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第一条"}));

    // A second message half a second later: both show until the first goes.
    RunSeconds(0.5f);
    ASSERT_NE(Tips::Show(*panel, "第二条"), nullptr);
    RunSeconds(0.9f);
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第一条", "第二条"}));
    RunSeconds(0.2f);  // 1.6 s after the first
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"第二条"}));
    RunSeconds(0.45f);  // just past 1.5 s after the second
    EXPECT_TRUE(TipsShown().empty());
}

TEST_F(TipsTest, AMessageGoesEvenWhileTheGameIsPaused) {
    OpenMainScene();
    engine::Time::SetTimeScale(0);
    ASSERT_NE(Tips::Show(*Obj("Canvas/ChapterView"), "暂停中"), nullptr);
    RunSeconds(1.6f);
    EXPECT_TRUE(TipsShown().empty());
}

}  // namespace
}  // namespace screenstest
