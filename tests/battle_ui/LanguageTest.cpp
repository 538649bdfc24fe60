// The battle panel in English: the level-up cards, a prop found, the
// backpack and both ends of a battle show only texts of the English table,
// and they fit.
#include <functional>

#include "../screens/ShownTexts.h"
#include "FightViewFixture.h"
#include "data/Language.h"
#include "engine/render/Font.h"

namespace fightviewtest {
namespace {

class BattleLanguageTest : public FightViewTest {
protected:
    void SetUp() override {
        FightViewTest::SetUp();
        std::string error;
        font = engine::Font::Open(engine::Font::ConfiguredPath(BW_CLIENT_CONFIG), &error);
        ASSERT_TRUE(font) << error;
        context->SetFont(font.get());
        ASSERT_TRUE(Language::Use(Language::kEnglish, store));
    }
    void TearDown() override {
        Language::Use(Language::kChinese, store);
        context->SetFont(nullptr);
        FightViewTest::TearDown();
    }
    // What the panel shows now, checked.
    void Check(const std::string& moment) {
        showntexts::LayOut(world->Roots());
        for (engine::Text* t : showntexts::ShownUnder(*world->Find("Canvas"))) {
            missing +=
                showntexts::MissingEntries(*engine::GetTranslation(), t->text, moment + " " + t->gameObject().Path());
            overflow += showntexts::Overflow(*t);
            ++shown;
        }
    }
    std::unique_ptr<engine::Font> font;
    std::string missing, overflow;
    int shown = 0;
};

TEST_F(BattleLanguageTest, EveryMomentOfTheBattlePanelIsShownInEnglishAndFits) {
    Open();
    Frame();
    Check("the battle");
    // Level-up cards, several times over (new skills, upgrades, the last step).
    int choices = 0;
    for (int i = 0; i < 12; ++i) {
        EventManager::Fire(EventType::AddExp,
                           static_cast<float>(GameData::FightData[static_cast<size_t>(i + 1)]->TotleLv + 1));
        for (int f = 0; f < 90; ++f) Frame();
        if (!Shown("SelectView")) continue;
        Check("the level-up choice");
        ++choices;
        PressCard(i % 3);
        Frame();
    }
    // Props of every kind, the backpack full, the super prop.
    for (size_t i = 0; i < GameData::Commonprop.size() && i < 8; ++i) {
        EventManager::Fire(EventType::AddCommonProp, GameData::Commonprop[i]->Clone());
        Frame();
        Frame();
        Check("a prop found");
        Press("PropView/Panel/BtnZhuangBei");
        Frame();
    }
    if (!GameData::AllProp.empty()) {
        EventManager::Fire(EventType::AddProp, GameData::AllProp[0]);
        Frame();
        Frame();
        Check("a super prop found");
    }
    EventManager::Fire(EventType::GameFail);
    Frame();
    Frame();
    Check("the loss panel");
    Restart();
    Open();
    world->time().SetTimeScale(0);
    EventManager::Fire(EventType::GameSucess);
    Frame();
    Frame();
    Check("the win panel");
    EXPECT_GE(choices, 8);
    EXPECT_GT(shown, 40);
    EXPECT_TRUE(missing.empty()) << "shown texts with no English entry (add them to assets/lang/en.json):\n" << missing;
    EXPECT_TRUE(overflow.empty()) << "English texts that do not fit:\n" << overflow;
}

}  // namespace
}  // namespace fightviewtest
