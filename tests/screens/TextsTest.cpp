// Every text of the main scene, its templates and the screens' messages
// can be drawn with the game's font.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/Font.h"
#include "screens/ChapterView.h"
#include "screens/ChengJiuView.h"
#include "screens/RenWuPeiYang.h"
#include "screens/ServerRefusal.h"
#include "screens/ShopView.h"
#include "screens/SkillView.h"
#include "screens/WeaponView.h"

namespace {

// Walks objects and arrays to any depth and appends to `out`. Only a string under the key "text"
// is taken; a "text" that holds something else is searched like any other value, and plain values
// end the walk.
void CollectTexts(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "text" && it->is_string()) out.push_back(it->get<std::string>());
            else CollectTexts(*it, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) CollectTexts(v, out);
    }
}

TEST(Texts, EveryTextOfTheMainSceneHasItsGlyphs) {
    std::string error;
    // Uses the font path from the client's own configuration, so the check covers the font named
    // there and not one chosen for the test.
    auto font = engine::Font::Open(engine::Font::ConfiguredPath(BW_ROOT "/config/client.json"), &error);
    ASSERT_TRUE(font) << error;
    std::vector<std::string> texts;
    for (const char* file : {"scenes/MainScene.json", "Perfab/Tips.json", "Prefabs/UI/AdvertOverlay.json"}) {
        std::ifstream in(std::string(BW_ASSETS) + "/" + file);
        // Parsing runs with exceptions off, so a file that is absent or malformed gives a
        // discarded value, and the assertion names the file instead of the test ending in an
        // exception.
        auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << file;
        CollectTexts(j, texts);
    }
    // Without a lower bound the test would pass on an almost empty list, for instance if the
    // scenes stored their texts under another key.
    ASSERT_GT(texts.size(), 50u);
    // The four attribute labels are read from an object, unlike the constants taken from the
    // classes below, so a view is built just for them.
    const SkillView labels;
    // Messages that the code puts on screen are not found by the walk through the JSON files. This
    // list is kept by hand: a new message is checked only once it is added here, and the plain
    // literals must be changed together with the text they copy.
    for (std::string message : {std::string(ChapterView::kLockedText),
                                std::string(RenWuPeiYang::kTooLittleGold),
                                std::string(RenWuPeiYang::kUpgraded),
                                std::string(RenWuPeiYang::kFailed),
                                std::string(WeaponView::kTooFewSouls),
                                std::string(WeaponView::kFailed),
                                std::string(WeaponView::kChangeFailed),
                                std::string(SkillView::kRefused),
                                std::string(ShopView::kTooFewForCangQiong),
                                std::string(ShopView::kTooFewForXingChen),
                                std::string(ServerRefusal::kUnreachable),
                                std::string(ServerRefusal::kSessionOver),
                                std::string(ServerRefusal::kMaxLevel),
                                std::string(ServerRefusal::kBusy),
                                std::string(ServerRefusal::kWeaponLocked),
                                labels.ShangHai,
                                labels.Baoji,
                                labels.BaoShang,
                                labels.LengQue,
                                std::string("修炼数据缺失，无法开始战斗"),
                                std::string("神兵数据缺失，无法开始战斗"),
                                std::string("章节数据缺失，无法开始战斗"),
                                std::string("波次数据缺失，无法开始战斗"),
                                std::string("未解锁"),
                                std::string("已经解锁"),
                                std::string("广告加载中…"),
                                std::string("看完视频即可获得奖励"),
                                std::string("观看完成"),
                                std::string("奖励：灵石 ×60"),
                                std::string("正在发放奖励…"),
                                std::string("今日奖励次数已用完"),
                                std::string("奖励发放失败，请稍后再试"),
                                std::string(ShopView::kNotBought),
                                std::string(ShopView::kNoServer),
                                std::string(ChengJiuView::kNotClaimed)})
        texts.push_back(message);
    // Gathers each failing text before the one expectation, so a single run shows all that the
    // font cannot draw.
    std::string report;
    for (const std::string& t : texts)
        if (!font->MissingGlyphs(t).empty()) report += "\"" + t + "\"\n";
    EXPECT_TRUE(report.empty()) << "texts with characters the font lacks:\n" << report;
}

}  // namespace
