// The main scene in English: every text the screens can show has an entry
// in the English table, the texts fit their plates, no screen shows
// traditional characters, and the settings switch the language and keep it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ScreensFixture.h"
#include "ShownTexts.h"
#include "data/Language.h"
#include "engine/render/Font.h"
#include "net/LoginServer.h"
#include "screens/ChapterView.h"
#include "screens/RenWuPeiYang.h"
#include "screens/ServerRefusal.h"
#include "screens/ShopView.h"
#include "screens/SkillView.h"
#include "screens/WeaponView.h"

namespace screenstest {
namespace {

// Characters of traditional Chinese (and the Japanese 関) that slipped into
// the game's texts before, with their simplified forms beside them.
const char* kTraditional = "請過関傷卻減擊數無獲靈戰鬥開關設語寶劍級點選擇確認務幣簽領裝備獎勵體質線";

// Returns the listed characters that occur in the text, each once and in the order of the list, or
// an empty string when there are none.
std::string TraditionalIn(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; kTraditional[i];) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so n grows to its full length.
        // The characters listed take three bytes each, which moves i through 0, 3, 6. The closing
        // zero byte is no continuation byte and ends the scan.
        std::size_t n = 1;
        while ((static_cast<unsigned char>(kTraditional[i + n]) & 0xC0) == 0x80) ++n;
        const std::string c(kTraditional + i, n);
        // Searching for the whole character matters, since different Chinese characters share
        // single bytes.
        if (text.find(c) != std::string::npos) found += c;
        i += n;
    }
    return found;
}

class LanguageTest : public ScreensTest {
protected:
    // The base SetUp comes first because the context and the store used here belong to it. The
    // table pointer is taken after the switch to English, so it refers to the English entries.
    void SetUp() override {
        ScreensTest::SetUp();
        std::string error;
        font = engine::Font::Open(engine::Font::ConfiguredPath(BW_ROOT "/config/client.json"), &error);
        ASSERT_TRUE(font) << error;
        context->SetFont(font.get());
        ASSERT_TRUE(Language::Use(Language::kEnglish, *store));
        table = engine::GetTranslation();
        ASSERT_NE(table, nullptr);
    }
    // The language is shared by the whole process, so it goes back to Chinese while the store is
    // still at hand. The context holds a bare pointer to the font and must let go of it before the
    // fixture frees the font.
    void TearDown() override {
        Language::Use(Language::kChinese, *store);
        context->SetFont(nullptr);
        ScreensTest::TearDown();
    }
    std::unique_ptr<engine::Font> font;
    const engine::Translation* table = nullptr;
};

// Walks objects and arrays to any depth and pairs each string found under a wanted key with its
// place. A wanted key whose value is not a string is searched further: {"name": {"text": "A"}}
// gives "A", marked with the key text. The place names the file and the last key, not the path
// between them.
void CollectTexts(const nlohmann::json& j, const std::set<std::string>& keys, const std::string& where,
                  std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (keys.count(it.key()) && it->is_string())
                out.emplace_back(it->get<std::string>(), where + " " + it.key());
            else CollectTexts(*it, keys, where, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) CollectTexts(v, keys, where, out);
    }
}

// Every text written in the scenes and templates, the display texts of the
// tables and the messages the screens compose.
std::vector<std::pair<std::string, std::string>> EveryWrittenText() {
    std::vector<std::pair<std::string, std::string>> texts;
    const std::filesystem::path assets = BW_ASSETS;
    for (const char* folder : {"scenes", "Prefabs", "Perfab"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(assets / folder)) {
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            // With exceptions off, a file that does not parse gives a discarded value, which is
            // neither object nor array and so adds no texts.
            auto j = nlohmann::json::parse(in, nullptr, false);
            CollectTexts(j, {"text", "name", "descript"}, e.path().lexically_relative(assets).string(), texts);
        }
    for (const auto& e : std::filesystem::directory_iterator(assets / "tables")) {
        std::ifstream in(e.path());
        auto j = nlohmann::json::parse(in, nullptr, false);
        // Keys are compared letter for letter, so each spelling used in the tables needs its own
        // place in this set.
        CollectTexts(j, {"name", "descript", "desript", "title", "tips1", "tips2", "tips3", "tips4", "bufname"},
                     e.path().lexically_relative(assets).string(), texts);
    }
    // Built outside any scene, just to read its label prefixes; a number is added to each below to
    // form a text as the screen would show it.
    const SkillView labels;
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
                                std::string(LoginServer::kUnreachableText),
                                std::string(LoginServer::kRefusedText),
                                std::string("章节数据缺失，无法开始战斗"),
                                std::string("波次数据缺失，无法开始战斗"),
                                std::string("修炼数据缺失，无法开始战斗"),
                                std::string("神兵数据缺失，无法开始战斗"),
                                std::string("已通关"),
                                std::string("未通关"),
                                std::string("广告加载中…"),
                                std::string("看完视频即可获得奖励"),
                                std::string("观看完成"),
                                std::string("5 秒"),
                                std::string("奖励：灵石 ×60"),
                                labels.ShangHai + "2",
                                labels.Baoji + "0.5",
                                labels.BaoShang + "2",
                                labels.LengQue + "0.5"})
        texts.emplace_back(message, "a screen's message");
    // These messages are reached through a reply body, for example
    // {"success":"fail","code":"not_enough_gold"}, so the mapping from code to text is covered
    // too.
    for (const char* code : {"not_enough_gold", "not_enough_souls", "not_enough_fragments"}) {
        const std::string reply = std::string(R"({"success":"fail","code":")") + code + "\"}";
        texts.emplace_back(ServerRefusal::MessageFor(reply, "?"), std::string("the refusal ") + code);
    }
    return texts;
}

TEST_F(LanguageTest, EveryTextTheGameWritesHasAnEnglishEntryAndNoTraditionalCharacter) {
    const auto texts = EveryWrittenText();
    // A scan that found next to nothing would leave both reports empty and pass, so a minimum
    // number of texts is required first.
    ASSERT_GT(texts.size(), 300u);
    std::string missing, traditional;
    for (const auto& [text, where] : texts) {
        // Problems are gathered over all texts, so one run reports every one of them.
        missing += showntexts::MissingEntries(*table, text, where);
        if (std::string t = TraditionalIn(text); !t.empty())
            traditional += "  " + where + ": \"" + text + "\" (" + t + ")\n";
    }
    EXPECT_TRUE(missing.empty()) << "texts with no English entry (add them to assets/lang/en.json):\n" << missing;
    EXPECT_TRUE(traditional.empty()) << "texts with traditional characters:\n" << traditional;
}

TEST_F(LanguageTest, EveryEnglishEntryCanBeDrawnAndKeepsItsNumbers) {
    std::ifstream in(std::string(BW_ASSETS) + "/lang/en.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    std::string report;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Each value has to be a string; get throws on another JSON type and the test fails there.
        const std::string shown = it->get<std::string>();
        if (!font->MissingGlyphs(shown).empty()) report += "  \"" + shown + "\": characters the font lacks\n";
        if (!TraditionalIn(it.key()).empty()) report += "  \"" + it.key() + "\": a traditional character\n";
        for (int k = 0; k < 4; ++k) {
            const std::string slot = "{" + std::to_string(k) + "}";
            // The two sides differ when exactly one of them holds the slot. A key with {0} needs
            // {0} in its English text and the other way round, while the slot's position and how
            // often it appears are not compared.
            if ((it.key().find(slot) == std::string::npos) != (shown.find(slot) == std::string::npos))
                report += "  \"" + it.key() + "\": " + slot + " on one side only\n";
        }
    }
    EXPECT_TRUE(report.empty()) << report;
}

// Every panel of the main scene opened in turn, as the player would see it
// in English: each text shown has its entries and fits its plate.
TEST_F(LanguageTest, EveryPanelOfTheMainSceneIsShownInEnglishAndFits) {
    OpenMainScene();
    engine::GameObject* canvas = Obj("Canvas");
    ASSERT_NE(canvas, nullptr);
    std::string missing, overflow;
    int shown = 0;
    auto check = [&](engine::GameObject& root, const std::string& screen) {
        // The layout is brought up to date before measuring, because the overflow check depends on
        // the current size of each plate.
        showntexts::LayOut(world->Roots());
        for (engine::Text* t : showntexts::ShownUnder(root)) {
            ++shown;
            missing += showntexts::MissingEntries(*table, t->text, screen + " " + t->gameObject().Path());
            overflow += showntexts::Overflow(*t);
        }
    };
    check(*canvas, "main screen");
    const std::vector<engine::GameObject*> panels = canvas->transform().Children();
    for (engine::GameObject* panel : panels) {
        // Panels already open were covered by the check of the whole canvas above.
        if (panel->ActiveSelf()) continue;
        // Panels are switched on directly instead of through their buttons, and closed again after
        // the check so that the next one is opened without them.
        panel->SetActive(true);
        Frame(12);  // past the panel's opening
        check(*panel, panel->Name());
        if (panel->Name() == "ChapterView") {
            // Each chapter's card with its details open, as a tap on it shows them.
            for (int c = 1; c <= 15; ++c) {
                engine::GameObject* details =
                    Obj("Canvas/ChapterView/Scroll/Content/Chapter" + std::to_string(c) + "/Image");
                // A chapter number without such a card is passed over, so 15 is an upper bound and
                // not a required count.
                if (!details) continue;
                details->SetActive(true);
                Frame();
                check(*details, "chapter " + std::to_string(c) + "'s details");
                details->SetActive(false);
            }
        }
        panel->SetActive(false);
        Frame();
    }
    // Guards against an empty pass: with no texts visited, both reports would be empty as well.
    EXPECT_GT(shown, 100);
    EXPECT_TRUE(missing.empty()) << "shown texts with no English entry (add them to assets/lang/en.json):\n" << missing;
    EXPECT_TRUE(overflow.empty()) << "English texts that do not fit:\n" << overflow;
}

TEST_F(LanguageTest, TheSettingsSwitchTheLanguageAtOnceAndKeepIt) {
    // The process number in the name keeps test runs going on at the same time from sharing a
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("bw_language_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    // Set before the button is pressed, so that the choice is written to this temporary file.
    setenv("BW_SETTINGS_FILE", file.c_str(), 1);
    // The fixture has switched to English, so the test goes back to Chinese to make the first
    // press a change to English.
    Language::Use(Language::kChinese, *store);
    OpenMainScene();
    // Taken before the switch, so the later check shows that a text already on screen follows the
    // new language without being created again.
    engine::Text* start = Obj("Canvas/EnterGameView")->GetComponentInChildren<engine::Text>();
    Obj("Canvas/Setting")->SetActive(true);
    Frame();
    const std::string button = "Canvas/Setting/Box/Row3/YuYan";
    EXPECT_EQ(TextOf(button), "简体中文");
    Press(button);
    EXPECT_EQ(Language::Current(), Language::kEnglish);
    EXPECT_EQ(TextOf(button), "English");
    EXPECT_EQ(Language::Saved(file), Language::kEnglish);
    if (start) {
        // The text field keeps the written string; Shown gives what is drawn, which must be its
        // translation in the current language.
        EXPECT_EQ(start->Shown(), engine::Translate(start->text));
    }
    EXPECT_EQ(Get<engine::Text>("Canvas/Setting/Box/TitleBar/Text")->Shown(), "Settings");
    // The next start takes the kept choice over the system's language.
    setenv("LANG", "zh_CN.UTF-8", 1);
    // LANG alone would lead to Chinese here, so ending up in English proves that the saved choice
    // was read.
    Language::Start(*store);
    EXPECT_EQ(Language::Current(), Language::kEnglish);
    // The button toggles, so a second press returns to Chinese and overwrites the saved choice.
    Press(button);
    EXPECT_EQ(Language::Current(), Language::kChinese);
    EXPECT_EQ(Get<engine::Text>("Canvas/Setting/Box/TitleBar/Text")->Shown(), "设置");
    EXPECT_EQ(Language::Saved(file), Language::kChinese);
    std::filesystem::remove(file);
    // The variable belongs to the process and would otherwise point later tests at the removed
    // file.
    unsetenv("BW_SETTINGS_FILE");
}

TEST(Language, TheSystemLanguageChoosesAtFirstStart) {
    struct Case {
        const char* tag;
        const char* code;
    };
    // Any tag for Chinese gives zh, whatever its region, separator or letter case. Tags that name
    // no language, such as C.UTF-8 and POSIX, give zh as well, and other languages such as German
    // or French fall to en.
    const Case cases[] = {{"en_US.UTF-8", "en"}, {"en-GB", "en"},   {"zh_CN.UTF-8", "zh"}, {"zh-TW", "zh"},
                          {"zh", "zh"},          {"C.UTF-8", "zh"}, {"POSIX", "zh"},       {"", "zh"},
                          {"de_DE@euro", "en"},  {"fr-FR", "en"},   {"ZH_cn", "zh"}};
    for (const Case& c : cases) EXPECT_EQ(Language::FromLocale(c.tag), c.code) << c.tag;
    // The browser's language, handed in by a web build, comes before the environment's.
    Language::SetSystemLanguage("en-US");
    EXPECT_EQ(Language::SystemLanguage(), "en-US");
    Language::SetSystemLanguage("");
}

TEST(Language, ASettingsFileKeepsItsOtherKeysAndABrokenOneIsNoChoice) {
    const auto file = std::filesystem::temp_directory_path() / ("bw_settings_" + std::to_string(::getpid())) / "s.json";
    // The file's own directory is removed too, so the first Save below has to create it.
    std::filesystem::remove_all(file.parent_path());
    EXPECT_EQ(Language::Saved(file), "");  // none yet
    EXPECT_TRUE(Language::Save(file, "en"));
    EXPECT_EQ(Language::Saved(file), "en");
    {
        // The inner block closes the stream, so the text is on disk before Save reads the file.
        std::ofstream out(file);
        out << R"({"language": "en", "other": 3})";
    }
    // Save changes the language key inside the existing object, so the unrelated value 3 must
    // still be there afterwards.
    EXPECT_TRUE(Language::Save(file, "zh"));
    std::ifstream in(file);
    auto j = nlohmann::json::parse(in);
    EXPECT_EQ(j["other"], 3);
    EXPECT_EQ(j["language"], "zh");
    // The four cases are JSON cut short, a root that is not an object, a language the game does
    // not offer, and a value of the wrong type. Each must read as no choice instead of throwing.
    for (const char* broken : {"{", "[]", R"({"language": "fr"})", R"({"language": 1})"}) {
        // The unnamed stream empties the file, writes and closes at the end of the statement, so
        // Saved reads the complete new content.
        std::ofstream(file) << broken;
        EXPECT_EQ(Language::Saved(file), "") << broken;
    }
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
}  // namespace screenstest
