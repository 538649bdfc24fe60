// Skill strengthening: the chosen skill's attribute, its bonus, the
// fragments owned against the next rank's price, and the server's reply.
#include "ScreensFixture.h"
#include "screens/SkillView.h"

namespace screenstest {
namespace {

constexpr const char* kPanel = "Canvas/SkillView";
constexpr const char* kStrengthen = "/vekt/updateskill";

class SkillViewTest : public ScreensTest {
protected:
    // Goes in through the main scene and the navigation button as a player does, then runs a frame
    // before handing back the component. Most tests fill GameData before this call, so that the
    // first drawing of the panel already shows their values.
    SkillView* Open() {
        OpenMainScene();
        Press("Canvas/EnterGameView/Nav/BtnSkillView");
        Frame();
        return Get<SkillView>(kPanel);
    }
    std::string Attr(const std::string& path) { return std::string(kPanel) + "/Box/Attr/" + path; }
    std::string SkillButton(int i) { return std::string(kPanel) + "/Box/Skills/Skill" + std::to_string(i); }
    // Searches the rank table by level and gives null when no row has it. The callers use the
    // result unchecked, so they may only ask for levels in the table.
    static std::shared_ptr<SkillRank> Rank(int32_t level) {
        for (const auto& r : GameData::AllSkillRank)
            if (r->level == level) return r;
        return nullptr;
    }
    // AllSuiPian lists a skill's fragments by attribute, counted from 0, so FragmentId(2, 0) is
    // what the first attribute of skill 2 costs. The skill has to be in the table, since the
    // result of Find is dereferenced at once.
    static int32_t FragmentId(int32_t skill, size_t attribute) {
        return (*GameData::AllSuiPian.Find(skill))[attribute]->ID;
    }
};

TEST_F(SkillViewTest, TheBonusLabelAndPriceOfTheChosenAttribute) {
    struct Case {
        int32_t index;
        int32_t level;
        std::string label;
    };
    // Rank 2 has an attack bonus of 2 and a critical-rate bonus of 0.5.
    ASSERT_EQ(Rank(2)->attackbuf, 2);
    ASSERT_FLOAT_EQ(Rank(2)->crtbuf, 0.5f);
    // The attributes differ in sign and number format: at rank 2 the first gives +2 without
    // decimals, the second +0.5, and the fourth is a reduction, written -0.5.
    const Case cases[] = {{0, 2, "伤害增加+2"}, {1, 2, "暴击增加+0.5"}, {2, 2, "爆伤增加+2"}, {3, 2, "冷却减少-0.5"}};
    // Only the fragment of skill 1's second attribute is owned, so the bar must read 3 at index 1
    // and 0 at the other three. A bar that counted another attribute's fragments would fail here.
    GameData::FragmentData = {FragmentsItem{FragmentId(1, 1), 3}};
    SkillView* view = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The level is written behind the open panel's back; pressing the attribute afterwards
        // makes the panel read it. Indexes count from 0 and the buttons from 1, so index 1 is
        // pressed as Frag2.
        GameData::SkillFragData[0].prop[static_cast<size_t>(c.index)] = c.level;
        Press(std::string(kPanel) + "/Box/Attr/Frags/Frag" + std::to_string(c.index + 1));
        EXPECT_EQ(view->curSelectindex, c.index);
        EXPECT_EQ(TextOf(Attr("Descript")), c.label);
        const int32_t owned = c.index == 1 ? 3 : 0;
        // The bonus shown belongs to the present rank but the price to the next one: at level 2
        // the label uses rank 2 and the cost comes from rank 3.
        const int32_t cost = Rank(c.level + 1)->cost;
        EXPECT_EQ(TextOf(Attr("Sliderbg/ValueText")), std::to_string(owned) + "/" + std::to_string(cost));
        EXPECT_FLOAT_EQ(Get<engine::Image>(Attr("Sliderbg/SlideImg"))->fillAmount, static_cast<float>(owned) / cost);
        EXPECT_TRUE(Shown(Attr("Frags/Frag" + std::to_string(c.index + 1) + "/Image")));
    }
    EXPECT_EQ(SkillView::FloatText(2.0f), "2");
    EXPECT_EQ(SkillView::FloatText(14.5f), "14.5");
}

TEST_F(SkillViewTest, AtRankThirtyTheMaximumNoteReplacesBarAndButton) {
    // The first attribute stands at the maximum and the second one rank below it, so a single
    // press moves between the two layouts. At 29 the price is still that of rank 30, the last one
    // that can be bought.
    GameData::SkillFragData[0].prop = {30, 29, 1, 1};
    Open();
    EXPECT_TRUE(Shown(Attr("ManjiTips")));
    EXPECT_FALSE(Shown(Attr("Sliderbg")));
    EXPECT_FALSE(Shown(Attr("BtnQiangHua")));
    Press(Attr("Frags/Frag2"));
    EXPECT_FALSE(Shown(Attr("ManjiTips")));
    EXPECT_TRUE(Shown(Attr("BtnQiangHua")));
    EXPECT_EQ(TextOf(Attr("Sliderbg/ValueText")), "0/" + std::to_string(Rank(30)->cost));
}

TEST_F(SkillViewTest, AnotherSkillKeepsTheChosenAttribute) {
    // Only the fourth attribute of the second skill is at 5, so "Lv.5/30" below can appear only if
    // both the new skill and the kept index 3 are used.
    GameData::SkillFragData[1].prop = {1, 1, 1, 5};
    SkillView* view = Open();
    EXPECT_TRUE(Shown(SkillButton(1) + "/Image"));
    EXPECT_EQ(TextOf(SkillButton(2) + "/Text"), SkillView::GetSkillResById(GameData::SkillFragData[1].id)->name);
    EXPECT_NE(Get<engine::Image>(SkillButton(2))->sprite, nullptr);
    Press(Attr("Frags/Frag4"));
    Press(SkillButton(2));
    EXPECT_EQ(view->curSelectSkill, GameData::SkillFragData[1].id);
    EXPECT_EQ(view->curSelectindex, 3);
    EXPECT_EQ(TextOf(Attr("LevelText")), "Lv.5/30");
    EXPECT_TRUE(Shown(SkillButton(2) + "/Image"));
    EXPECT_FALSE(Shown(SkillButton(1) + "/Image"));
}

TEST_F(SkillViewTest, ASuccessReplacesTheFragmentsAndOnlyThatSkill) {
    ScriptedServer& s = Server();
    const int32_t paid = FragmentId(2, 0);
    s.Answer(kStrengthen, R"({"success":"success","fragments":[{"id":)" + std::to_string(paid) +
                              R"(,"num":4},{"id":901,"num":2}],"skill":{"id":2,"prop":[2,1,1,1]}})");
    // The reply's list replaces the local one whole: the paid fragment drops from 9 to 4, the
    // skill 3 fragment vanishes because the reply leaves it out, and 901 comes in.
    GameData::FragmentData = {FragmentsItem{paid, 9}, FragmentsItem{FragmentId(3, 0), 6}};
    Open();
    Press(SkillButton(2));
    Press(Attr("BtnQiangHua"));
    ASSERT_TRUE(AwaitReplies(1));
    EXPECT_EQ(s.Requests().front().query,
              "uid=7&session=0123456789abcdef&time=1700000000000&id=" + std::to_string(paid));
    ASSERT_EQ(GameData::FragmentData.size(), 2u);
    EXPECT_EQ(GameData::FragmentData[0].num, 4);
    EXPECT_EQ(GameData::FragmentData[1].id, 901);
    EXPECT_EQ(GameData::SkillFragData[1].prop, (std::vector<int32_t>{2, 1, 1, 1}));
    EXPECT_EQ(GameData::SkillFragData[0].prop, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(GameData::SkillFragData[2].prop, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(TextOf(Attr("Descript")), "伤害增加+2");
    EXPECT_TRUE(TipsShown().empty());
}

TEST_F(SkillViewTest, ARefusalChangesNothingAndSaysWhy) {
    struct Case {
        std::string body;
        std::string message;
    };
    // Two different codes share the message about too few fragments, and an empty body counts as a
    // network failure rather than a refusal.
    const Case cases[] = {
        {R"({"success":"fail","code":"not_enough_fragments"})", "碎片不足，无法强化"},
        {R"({"success":"fail","code":"unknown_fragment"})", "碎片不足，无法强化"},
        {R"({"success":"fail","code":"max_rank"})", "已达最高等级"},
        {R"({"success":"fail","code":"storage_unavailable"})", "服务器繁忙，请稍后再试"},
        {"", "网络异常，请稍后再试"},
    };
    ScriptedServer& s = Server();
    GameData::FragmentData = {FragmentsItem{FragmentId(1, 0), 3}};
    Open();
    // AwaitReplies takes the total since the server was set up, not the replies of one case, so
    // the count carries on through the loop.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        s.Answer(kStrengthen, c.body);
        Press(Attr("BtnQiangHua"));
        ASSERT_TRUE(AwaitReplies(++sent));
        EXPECT_EQ(GameData::FragmentData[0].num, 3);
        EXPECT_EQ(GameData::SkillFragData[0].prop, (std::vector<int32_t>{1, 1, 1, 1}));
        EXPECT_EQ(TipsShown(), (std::vector<std::string>{c.message}));
        // Outlasts the message's one and a half seconds; otherwise the next case would find this
        // one's message still in the exact list it compares.
        RunSeconds(1.6f);
    }
}

}  // namespace
}  // namespace screenstest
