// Levels from experience, the level-up heal and pause, and the choice of skills.
#include <unistd.h>

#include <filesystem>
#include <set>

#include "FightViewFixture.h"
#include "data/LoadResources.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace fightviewtest {
namespace {

float BarFill(FightView* view) { return view->JyJinDu->fillAmount; }

TEST_F(FightViewTest, ExperienceGivesLevelsOneChoicePerLevelUpAndNoneBeyondTheLastRow) {
    Open();
    const auto& rows = GameData::FightData;
    ASSERT_GE(rows.size(), 4u);
    const float top = static_cast<float>(rows.back()->TotleLv);
    const int topLv = rows.back()->Lv;
    struct Case {
        float exp;
        int level;
        bool choice;
        float fill;  // < 0: the row at index `level`'s TotleLv divides
    };
    const Case cases[] = {
        {0, 1, false, -1},
        {50, 1, false, -1},  // equal to a row's TotleLv belongs to that row
        {51, 2, true, -1},
        {130, 2, false, -1},
        {241, 4, true, -1},          // two levels at once: one choice
        {top, topLv, true, 1},       // the top row: no row after it, a full bar
        {top + 1, topLv, false, 1},  // past the last row: no level-up from it
        {top + 5000, topLv, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exp);
        EventManager::Fire(EventType::AddExp, c.exp);
        EXPECT_EQ(view->Lv->text, "Lv." + std::to_string(c.level));
        EXPECT_EQ(GameData::CurExpLv, c.level);
        const float fill =
            c.fill >= 0 ? c.fill : c.exp / static_cast<float>(rows[static_cast<size_t>(c.level)]->TotleLv);
        EXPECT_FLOAT_EQ(BarFill(view), fill);
        EXPECT_EQ(Shown("SelectView"), c.choice);
        EXPECT_EQ(world->time().TimeScale(), c.choice ? 0.0f : 1.0f);
        if (c.choice) PressCard(0);
        EXPECT_FALSE(Shown("SelectView"));
        EXPECT_EQ(world->time().TimeScale(), 1.0f);
    }
}

TEST_F(FightViewTest, LevelUpHealsOnceUpToTheMaximumAndPlaysItsSound) {
    struct Case {
        int hp, healLv;
        float exp;
        int expected;
    };
    const Case cases[] = {
        {1000, 50, 51, 1000},  // already at the maximum
        {980, 50, 51, 1000},   // stops at the maximum
        {900, 50, 51, 950},
        {900, 50, 241, 950},  // a jump of two levels heals once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        Restart();
        Open(1000, c.healLv);
        hero->SetHp(c.hp);
        EXPECT_FALSE(LevelUpSoundPlaying());
        EventManager::Fire(EventType::AddExp, c.exp);
        EXPECT_EQ(hero->Hp(), c.expected);
        EXPECT_TRUE(LevelUpSoundPlaying());
    }
}

TEST_F(FightViewTest, WithSoundEffectsOffALevelUpIsSilentButStillOffersTheChoice) {
    Open();
    GameData::IsOpenYinXiao = false;
    EventManager::Fire(EventType::AddExp, 51.0f);
    EXPECT_FALSE(LevelUpSoundPlaying());
    EXPECT_TRUE(Shown("SelectView"));
}

TEST_F(FightViewTest, StartingExperiencePastTheFirstRowOpensWithAChoice) {
    Open(1000, 50, 60);
    EXPECT_EQ(view->Lv->text, "Lv.2");
    EXPECT_TRUE(Shown("SelectView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
}

TEST_F(FightViewTest, ANewSkillIsOfferedWithItsOwnDescriptionAndLearnedAtItsTableLevel) {
    Open();
    EventManager::Fire(EventType::AddExp, 51.0f);
    std::set<std::string> names;
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(Card(j)->ActiveInHierarchy());
        names.insert(CardText(j, "name"));
    }
    EXPECT_EQ(names.size(), 3u) << "three different skills";

    // Every skill starts unowned, so every card teaches its skill.
    std::shared_ptr<Skill> s;
    for (const auto& k : GameData::UserData.HaveSkill)
        if (k->name == CardText(0, "name")) s = k;
    ASSERT_TRUE(s);
    EXPECT_EQ(CardText(0, "adddes"), s->descript);
    EXPECT_EQ(CardText(0, "tag"), "新技能");
    EXPECT_EQ(Card(0)->Find("skillicon")->GetComponent<engine::Image>()->sprite,
              LoadResources::LoadSprite(*world, "UI/SkillIcon/" + s->icon));
    const int lv = s->lv;
    const size_t rows = GameData::SkillExpLv.Find(s->ID)->size();

    PressCard(0);
    EXPECT_TRUE(s->ishave);
    EXPECT_EQ(s->lv, lv);
    EXPECT_EQ(GameData::SkillExpLv.Find(s->ID)->size(), rows);
    ASSERT_EQ(announced.skillChang.size(), 1u);
    EXPECT_EQ(announced.skillChang[0], s);  // the live record, for the director
    EXPECT_FALSE(Shown("SelectView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);

    // The owned-skill row: one icon with the skill's level.
    Frame();
    auto icons = Entries("Hud/SkillLayout");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->Find("Text")->GetComponent<engine::Text>()->text, std::to_string(lv));
    EXPECT_EQ(icons[0]->Find("skillimg")->GetComponent<engine::Image>()->sprite,
              LoadResources::LoadSprite(*world, "UI/SkillIcon/" + s->icon));

    // Once owned, the next choice may offer its upgrades: only it is left.
    OnlyCandidates({s->ID});
    EventManager::Fire(EventType::AddExp, 131.0f);
    EXPECT_EQ(CardText(0, "name"), s->name);
    EXPECT_NE(CardText(0, "adddes"), s->descript);
    EXPECT_EQ(CardText(0, "tag"), "Lv." + std::to_string(lv) + " → " + std::to_string(lv + 1));
}

TEST_F(FightViewTest, AnUpgradeChangesEachFieldByItsShareOfTheValueBeforeIt) {
    Open();
    const std::shared_ptr<Skill> s = SkillById(1);
    ASSERT_TRUE(s);
    s->ishave = true;
    s->lv = 3;
    s->aoe = 1.0f, s->cd = 2.0f, s->attack = 30, s->ejection = 2, s->count = 1, s->staytime = 3;
    s->decelerateval = 2, s->deceleratetime = 1, s->rotatespeed = 90, s->poisontime = 3, s->repel = 0.5f;
    s->frozen = 1, s->hurtinterval = 0.5f;
    auto u = std::make_shared<SkillUp>();
    u->desript = "全面提升";
    u->aoe = 20, u->cd = 10, u->attackbuf = 45, u->ejection = 1, u->count = 1, u->staytime = 50;
    u->decelerateval = 25, u->deceleratetime = 100, u->rotatespeed = 10, u->poisontime = 2, u->repel = 40;
    u->frozen = 50, u->hurtinterval = 20;
    OnlyCandidates({});
    *GameData::SkillExpLv.Find(1) = {u};

    EventManager::Fire(EventType::AddExp, 51.0f);
    // One skill with rows left: one card, the others hidden.
    EXPECT_TRUE(Card(0)->ActiveInHierarchy());
    EXPECT_FALSE(Card(1)->ActiveInHierarchy());
    EXPECT_FALSE(Card(2)->ActiveInHierarchy());
    EXPECT_EQ(CardText(0, "adddes"), "全面提升");
    PressCard(0);

    EXPECT_FLOAT_EQ(s->aoe, 1.2f);
    EXPECT_FLOAT_EQ(s->cd, 1.8f);
    EXPECT_EQ(s->attack, 43);  // 30 + 13.5 truncated
    EXPECT_EQ(s->ejection, 3);
    EXPECT_EQ(s->count, 2);
    EXPECT_FLOAT_EQ(s->staytime, 4.5f);
    EXPECT_FLOAT_EQ(s->decelerateval, 1.5f);
    EXPECT_FLOAT_EQ(s->deceleratetime, 2.0f);
    EXPECT_FLOAT_EQ(s->rotatespeed, 99.0f);
    EXPECT_FLOAT_EQ(s->poisontime, 5.0f);
    EXPECT_FLOAT_EQ(s->repel, 0.7f);
    EXPECT_FLOAT_EQ(s->frozen, 1.5f);
    EXPECT_FLOAT_EQ(s->hurtinterval, 0.4f);
    EXPECT_EQ(s->lv, 4);
    EXPECT_TRUE(GameData::SkillExpLv.Find(1)->empty()) << "a row taken is never offered again";
    EXPECT_EQ(announced.skillChang.size(), 1u);
}

TEST_F(FightViewTest, ReachingTheTopLevelDropsTheRemainingRowsAndAnEmptyChoiceResumesAtOnce) {
    Open(1000, 50);
    hero->SetHp(850);
    const std::shared_ptr<Skill> s = SkillById(2);
    s->ishave = true;
    s->lv = GameData::SuperSkillFullLv - 1;
    OnlyCandidates({2});
    auto& rows = *GameData::SkillExpLv.Find(2);
    ASSERT_GE(rows.size(), 3u);

    EventManager::Fire(EventType::AddExp, 51.0f);
    EXPECT_EQ(CardText(0, "tag"), "Lv." + std::to_string(s->lv) + " → 满级");
    PressCard(0);
    EXPECT_EQ(s->lv, GameData::SuperSkillFullLv);
    EXPECT_TRUE(rows.empty());

    // Nothing left to offer anywhere: the heal is all, and the battle goes on.
    EventManager::Fire(EventType::AddExp, 131.0f);
    EXPECT_EQ(GameData::CurExpLv, 3);
    EXPECT_EQ(hero->Hp(), 950) << "healed at both level-ups";
    EXPECT_FALSE(Shown("SelectView"));
    EXPECT_EQ(world->time().TimeScale(), 1.0f);
}

TEST_F(FightViewTest, TakeAllAppliesEveryOfferOnceAndTheRowShowsEachOwnedSkillOnce) {
    struct Case {
        std::vector<int> candidates;
        size_t taken;
    };
    const Case cases[] = {{{}, 3}, {{4, 7}, 2}};  // {} leaves every skill a candidate
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        Restart();
        Open();
        if (!c.candidates.empty()) OnlyCandidates(c.candidates);
        EventManager::Fire(EventType::AddExp, 51.0f);
        view->BtnAllGetSkillClick();
        size_t owned = 0;
        for (const auto& s : GameData::UserData.HaveSkill) owned += s->ishave ? 1 : 0;
        EXPECT_EQ(owned, c.taken);
        EXPECT_EQ(announced.skillChang.size(), c.taken);
        EXPECT_FALSE(Shown("SelectView"));
        EXPECT_EQ(world->time().TimeScale(), 1.0f);
        Frame();
        EXPECT_EQ(Entries("Hud/SkillLayout").size(), c.taken);
    }
}

TEST_F(FightViewTest, ARedrawKeepsThePauseAndDropsTheOldOffers) {
    Open();
    const std::shared_ptr<Skill> s = SkillById(5);
    s->ishave = true;
    OnlyCandidates({5});
    EventManager::Fire(EventType::AddExp, 51.0f);
    // The redraw button, as bound in the panel's file (no advert player installed).
    Press("SelectView/Panel/BtnReFresh");
    EXPECT_TRUE(Shown("SelectView"));
    EXPECT_EQ(world->time().TimeScale(), 0.0f);
    // The same skill may come again, with its own listener only.
    const size_t rows = GameData::SkillExpLv.Find(5)->size();
    PressCard(0);
    EXPECT_EQ(announced.skillChang.size(), 1u);
    EXPECT_EQ(s->lv, 2);
    EXPECT_EQ(GameData::SkillExpLv.Find(5)->size(), rows - 1);
}

// The cards slide in from the right one after another and stay where the
// panel lays them out, with every frame laid out and built as in a window and
// screenshots taken during the entrance (once, the first layout of a card
// took its entrance's start for its place, and the cards left to the left).
TEST_F(FightViewTest, LevelUpCardsSlideInAndStayAtTheirLaidOutPlaces) {
    std::unique_ptr<engine::HeadlessBackend> backend = engine::HeadlessBackend::Create();
    ASSERT_TRUE(backend);
    std::unique_ptr<engine::Font> font = engine::Font::Open(engine::Font::ConfiguredPath(BW_CLIENT_CONFIG), nullptr);
    context->SetFont(font.get());
    backend->Attach(*world);
    backend->SetPresenting(false);
    const std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("bw_levelup_" + std::to_string(::getpid()) + ".png");

    Open();
    EventManager::Fire(EventType::AddExp, 51.0f);
    ASSERT_TRUE(Shown("SelectView"));
    // The panel (672 x 1000, 90 px below the centre) holds the cards 640 x 200
    // at 226, 2 and -222 px from its centre.
    const engine::RectF placed[3] = {{40, 676, 640, 200}, {40, 452, 640, 200}, {40, 228, 640, 200}};
    auto rect = [&](int j) { return engine::UiSystem::CanvasRectOf(*Card(j)); };

    int frame = 0;
    auto until = [&](float seconds) {
        for (; frame < static_cast<int>(seconds * 60 + 0.5f); ++frame) Frame();
    };
    Frame();  // the frame that opened the choice is drawn
    ASSERT_TRUE(backend->Screenshot(shot));
    for (int j = 0; j < 3; ++j) EXPECT_GT(rect(j).x, placed[j].x + 600) << j;  // all still far to the right
    until(0.1f);
    ASSERT_TRUE(backend->Screenshot(shot));
    EXPECT_LT(rect(0).x, 720);  // the first is on its way in, the last still waits
    EXPECT_GT(rect(0).x, placed[0].x);
    EXPECT_GE(rect(2).x, 720);
    until(0.5f);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(rect(j), placed[j]) << j;
    until(1.5f);
    ASSERT_TRUE(backend->Screenshot(shot));
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_TRUE(Card(j)->ActiveInHierarchy());
        EXPECT_EQ(rect(j), placed[j]);
        EXPECT_EQ(Card(j)->GetComponent<engine::RectTransform>()->anchoredPosition,
                  (engine::Vec2{0, 226.0f - 224 * j}));
        // The card is there for a tap: its centre reaches its button.
        const engine::RectF r = rect(j);
        engine::GameObject* hit = world->ui().HitTest({r.x + r.w / 2, r.y + r.h / 2});
        EXPECT_EQ(hit, Card(j)->Find("Button"));
    }
    // And a tap there picks it.
    const engine::RectF r = rect(1);
    world->input().PointerDown(r.x + r.w / 2, r.y + r.h / 2);
    Frame();
    world->input().PointerUp(r.x + r.w / 2, r.y + r.h / 2);
    Frame();
    EXPECT_FALSE(Shown("SelectView"));
    EXPECT_EQ(announced.skillChang.size(), 1u);

    backend->Detach();
    context->SetFont(nullptr);
    std::filesystem::remove(shot);
}

}  // namespace
}  // namespace fightviewtest
