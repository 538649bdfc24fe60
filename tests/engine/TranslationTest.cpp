// The language table's lookup, and the Text widget showing a text in the
// current language and fitting it into its rectangle.
#include <gtest/gtest.h>

#include "engine/core/Translation.h"
#include "engine/platform/Context.h"
#include "engine/render/Font.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

Translation Table() {
    Translation t;
    std::string error;
    EXPECT_TRUE(Translation::Parse(R"({
        "开始游戏": "Start",
        "第{0}章": "Chapter {0}",
        "第{0}章 通关": "Chapter {0} cleared",
        "用时 {0}:{1}": "Time {0}:{1}",
        "暴击增加+{0}": "Crit rate +{0}",
        "{0}换{1}": "{1} for {0}",
        "御剑术": "Flying Swords",
        "金刚体": "Iron Body",
        "初窥门径": "Novice",
        "通关": "cleared",
        "奖励": "Reward",
        "：": ": "
    })",
                                   t, error))
        << error;
    return t;
}

TEST(Translation, LooksUpWholeLinesThenNumberPatternsThenChineseRuns) {
    const Translation t = Table();
    struct Case {
        const char* source;
        const char* shown;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"开始游戏", "Start", {}},
        {"第3章", "Chapter 3", {}},
        {"第15章 通关", "Chapter 15 cleared", {}},  // the pattern of the whole line
        {"用时 03:07", "Time 03:07", {}},
        {"暴击增加+0.5", "Crit rate +0.5", {}},     // decimals are one number
        {"2换1", "1 for 2", {}},                    // placeholders in any order
        {"御剑术 Lv.3", "Flying Swords Lv.3", {}},  // runs: Chinese looked up, the rest kept
        {"金刚体·初窥门径", "Iron Body·Novice", {}},
        {"奖励：御剑术 ×1", "Reward: Flying Swords ×1", {}},  // a punctuation mark is a run of its own
        {"奖励，御剑术", "Reward，Flying Swords", {"，"}},
        {"第2章\n御剑术", "Chapter 2\nFlying Swords", {}},  // line by line
        {"Lv.12 ×60 03:00", "Lv.12 ×60 03:00", {}},         // no Chinese: no entry needed
        {"", "", {}},
        {"御剑术 新技能", "Flying Swords 新技能", {"新技能"}},  // what lacks an entry is named exactly
        {"请通过前面的关卡", "请通过前面的关卡", {"请通过前面的关卡"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> missing;
        EXPECT_EQ(t.Apply(c.source, &missing), c.shown);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST(Translation, ABrokenTableIsRefusedAndNamesTheEntry) {
    Translation t;
    t.Add("开始游戏", "Start");
    std::string error;
    EXPECT_FALSE(Translation::Parse(R"({"开始游戏": 3})", t, error));
    EXPECT_NE(error.find("开始游戏"), std::string::npos);
    EXPECT_FALSE(Translation::Parse("[1, 2]", t, error));
    EXPECT_TRUE(t.Has("开始游戏"));  // a refused table leaves the old one
}

class TextInLanguages : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font = Font::Open(Font::ConfiguredPath(BW_CLIENT_CONFIG), &error);
        ASSERT_TRUE(font) << error;
        context.SetFont(font.get());
    }
    void TearDown() override { SetTranslation(nullptr); }
    std::unique_ptr<Font> font;
    Context context;  // its texts are set in the font
};

TEST_F(TextInLanguages, ShowsTheCurrentLanguageAndKeepsTheTextAsWritten) {
    const Translation t = Table();
    Text text;
    text.text = "第3章";
    EXPECT_EQ(text.Shown(), "第3章");
    SetTranslation(&t);
    EXPECT_EQ(text.Shown(), "Chapter 3");  // a new table: looked up again
    text.text = "第4章";
    EXPECT_EQ(text.Shown(), "Chapter 4");  // a new text: looked up again
    EXPECT_EQ(text.text, "第4章");         // the game reads back what it wrote
    SetTranslation(nullptr);
    EXPECT_EQ(text.Shown(), "第4章");
}

TEST_F(TextInLanguages, ATextTooBigForItsRectangleShrinksToTheSmallestSizeAndNoFurther) {
    TextRenderer* renderer = context.world().text();
    ASSERT_NE(renderer, nullptr);
    Text& text = *context.world().CreateObject("Label")->AddComponent<Text>();
    text.fontSize = 40;
    text.wrap = false;
    text.text = "Start";
    EXPECT_EQ(text.FittedSize(300, 60), 40);  // fits: as laid out
    text.text = "Swipe to pick a chapter";
    const int size = text.FittedSize(300, 60);
    EXPECT_LT(size, 40);
    EXPECT_GE(size, text.minFontSize);
    TextStyle style;
    style.size = size;
    style.bold = text.bold;
    EXPECT_LE(renderer->LineWidth(text.Shown(), style), 300);
    text.text = "A label far far too long for any button on the screen";
    EXPECT_EQ(text.FittedSize(300, 60), text.minFontSize);  // never below the smallest
    // Wrapped, a text shrinks until its lines fit the height.
    text.wrap = true;
    text.fontSize = 36;
    text.text = "Swipe to pick a chapter, tap a scroll for details";
    const int wrapped = text.FittedSize(300, 90);
    style.size = wrapped;
    style.wrapWidth = 300;
    const auto lines = renderer->Lines(text.Shown(), style);
    EXPECT_LE(renderer->LineHeight(style) * (1 + (float(lines.size()) - 1) * text.lineSpacing), 90.5f);
    EXPECT_LT(wrapped, 36);
}

}  // namespace
