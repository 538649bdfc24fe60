// The chapter list and the chapter start: the battle's working state rebuilt
// from the pristine copies, the hero's values from the account, its
// cultivation and its weapon, and the checks before a battle opens.
#include <nlohmann/json.hpp>

#include "ScreensFixture.h"
#include "data/TableJson.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"
#include "screens/ChapterView.h"

namespace screenstest {
namespace {

template <class T>
nlohmann::json Json(const RecordList<T>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : list) out.push_back(*r);
    return out;
}

template <class T>
bool SharesARecord(const RecordList<T>& a, const RecordList<T>& b) {
    for (const auto& x : a)
        for (const auto& y : b)
            if (x == y) return true;
    return false;
}

class ChapterStartTest : public ScreensTest {
protected:
    ChapterView* OpenChapterList() {
        OpenMainScene();
        Press("Canvas/EnterGameView/StartBtn");
        Frame();
        return Get<ChapterView>("Canvas/ChapterView");
    }
    std::string Card(int chapter) { return "Canvas/ChapterView/Scroll/Content/Chapter" + std::to_string(chapter); }

    // What a battle leaves behind: skills raised, props held, steps and
    // common props used up, waves counted down, a super prop dropped.
    void PlayABattle() {
        Skill& first = *GameData::UserData.HaveSkill.front();
        first.lv = 11;
        first.ishave = true;
        first.attack += 50;
        GameData::UserData.HaveSkill.pop_back();
        GameData::HaveProp.push_back(GameData::CommonpropCopy.front()->Clone());
        GameData::HaveProp.push_back(GameData::AllProp.front());
        for (auto& [skill, steps] : GameData::SkillExpLv) steps.resize(steps.size() / 2);
        GameData::isHaveSprop.ValueAt(0) = true;
        GameData::Commonprop.erase(GameData::Commonprop.begin());
        for (auto& wave : GameData::WaveCount) wave->enemy = 0;
        GameData::CurExpLv = 9;
    }
};

TEST_F(ChapterStartTest, AfterABattleEverythingIsBackAtItsLoadedValuesInFreshCopies) {
    GameData::UserLoginData.role_data.CurChapterLv = 4;
    PlayABattle();
    ChapterView::InitLevelData();

    EXPECT_EQ(Json(GameData::UserData.HaveSkill), Json(GameData::HaveSkillCopy));
    EXPECT_FALSE(SharesARecord(GameData::UserData.HaveSkill, GameData::HaveSkillCopy));
    EXPECT_TRUE(GameData::HaveProp.empty());
    EXPECT_EQ(GameData::CurExpLv, 1);
    ASSERT_EQ(GameData::SkillExpLv.size(), GameData::SkillExpLvCopy.size());
    for (size_t i = 0; i < GameData::SkillExpLv.size(); ++i) {
        EXPECT_EQ(GameData::SkillExpLv.KeyAt(i), GameData::SkillExpLvCopy.KeyAt(i));
        EXPECT_EQ(Json(GameData::SkillExpLv.ValueAt(i)), Json(GameData::SkillExpLvCopy.ValueAt(i)));
        EXPECT_FALSE(SharesARecord(GameData::SkillExpLv.ValueAt(i), GameData::SkillExpLvCopy.ValueAt(i)));
    }
    for (const auto& [skill, dropped] : GameData::isHaveSprop) EXPECT_FALSE(dropped) << skill;
    EXPECT_EQ(Json(GameData::Commonprop), Json(GameData::CommonpropCopy));
    EXPECT_FALSE(SharesARecord(GameData::Commonprop, GameData::CommonpropCopy));
    const size_t waves = static_cast<size_t>(GameData::AllChapter[3]->wave);
    ASSERT_EQ(GameData::WaveCount.size(), waves);
    EXPECT_EQ(Json(GameData::WaveCount),
              Json(RecordList<RushEnemy>(GameData::WaveCountCopy.begin(), GameData::WaveCountCopy.begin() + waves)));
    EXPECT_FALSE(SharesARecord(GameData::WaveCount, GameData::WaveCountCopy));
}

// A common prop held in a battle adds to the role's enemy attack and move
// speed; the next chapter start puts the account's values back, so two
// battles with the prop do not add up.
TEST_F(ChapterStartTest, EnemySpeedBonusesOfPropsEndWithTheirBattle) {
    RoleBaseData& role = GameData::UserLoginData.role_data;
    GameData::AccountEnemyAttackSpeed = role.EnemyAttackSpeed = 5;
    GameData::AccountEnemyMoveSpeed = role.EnemyMoveSpeed = 0;
    for (int battle = 0; battle < 2; ++battle) {
        ChapterView::InitLevelData();
        EXPECT_FLOAT_EQ(role.EnemyAttackSpeed, 5) << battle;
        EXPECT_FLOAT_EQ(role.EnemyMoveSpeed, 0) << battle;
        role.EnemyAttackSpeed += 8;  // what the prop panel adds for the prop picked up
        role.EnemyMoveSpeed += 10;
    }
}

TEST_F(ChapterStartTest, EveryCultivationLineAddsToTheBaseAndTheLastUnlockedWeaponArms) {
    // Two lines whose rows differ in every value: each adds its row at its level to the base.
    auto row = [](int32_t id, int32_t level, float v, int32_t expup) {
        auto r = std::make_shared<CharUpgrade>();
        r->id = id;
        r->level = level;
        r->def = v;
        r->crt = v + 1;
        r->miss = v + 2;
        r->cd = v + 3;
        r->heal = static_cast<int32_t>(v) + 4;
        r->heallv = static_cast<int32_t>(v) + 5;
        r->expup = expup;
        r->exp = static_cast<int32_t>(v) + 6;
        return r;
    };
    GameData::CharUpgradeData.clear();
    GameData::CharUpgradeData[1] = {row(1, 1, 10, 50), row(1, 2, 11, 60)};
    GameData::CharUpgradeData[2] = {row(2, 1, 20, 5), row(2, 2, 21, 20), row(2, 3, 22, 30)};
    GameData::LianTiAtributeLv = {2, 2};
    RoleBaseData& role = GameData::UserLoginData.role_data;
    role.BaseAttack = 30;
    role.BaseDefened = 9;
    role.BaseHealthy = 1;
    role.BaseExp = 60;
    role.BaseHealLv = 20;
    role.BaseCrt = role.BaseMiss = role.BaseCD = role.BaseExpBuf = 0;
    // Weapons 1 and 3 unlocked, weapon 2 in use: the bonus is weapon 3's at its own level.
    GameData::WeaponInfoData[0].used = false;
    GameData::WeaponInfoData[1] = WeaponInfo{true, true, 5, GameData::AllWeapon.KeyAt(1), 0};
    GameData::WeaponInfoData[2] = WeaponInfo{true, false, 2, GameData::AllWeapon.KeyAt(2), 0};
    GameData::UserData.Hp = 777;
    GameData::UserData.Speed = 3.5f;

    ASSERT_EQ(ChapterView::MissingLevelData(), "");
    ChapterView::InitLevelData();
    const Player& hero = GameData::UserData;
    // line 1 at level 2 (11) plus line 2 at level 2 (21), on top of the base values
    EXPECT_FLOAT_EQ(hero.Defened, 9 + 11 + 21);
    EXPECT_FLOAT_EQ(hero.Crt, 12 + 22);
    EXPECT_FLOAT_EQ(hero.Miss, 13 + 23);
    EXPECT_FLOAT_EQ(hero.CD, 14 + 24);
    EXPECT_EQ(hero.Healthy, 1 + 15 + 25);
    EXPECT_EQ(hero.HealLv, 20 + 16 + 26);
    EXPECT_FLOAT_EQ(hero.ExpBuf, 60 + 20);
    EXPECT_FLOAT_EQ(hero.Exp, 60 + 17 + 27);
    EXPECT_FLOAT_EQ(GameData::EeachExp, 180);  // an experience bonus of 80 % makes a gem worth 180
    EXPECT_EQ(hero.Attack, 30 + GameData::AllWeapon.ValueAt(2)[1]->attackbuf);
    EXPECT_EQ(hero.Hp, 777);  // hit points and speed keep the login's values
    EXPECT_FLOAT_EQ(hero.Speed, 3.5f);
}

TEST_F(ChapterStartTest, AChosenChapterBeyondTheUnlockedOneStaysWithAMessage) {
    GameData::UserLoginData.role_data.CurChapterLv = 3;
    ChapterView* view = OpenChapterList();
    EXPECT_EQ(view->curChapterLv, 3);

    Press(Card(4));
    Press("Canvas/ChapterView/StartBtn");
    Frame();
    EXPECT_TRUE(Logged("请通过上面的关卡"));
    EXPECT_EQ(TipsShown(), (std::vector<std::string>{"请通过前面的关卡"}));
    EXPECT_EQ(world->ActiveSceneName(), "MainScene");
    EXPECT_EQ(GameData::TempChapterLv, 1);

    // Chapter 3 opens the battle; its waves come from the highest unlocked chapter.
    Press(Card(3));
    Press("Canvas/ChapterView/StartBtn");
    Frame();
    EXPECT_EQ(world->ActiveSceneName(), "Fight");
    EXPECT_EQ(GameData::TempChapterLv, 3);
    EXPECT_EQ(GameData::WaveCount.size(), static_cast<size_t>(GameData::AllChapter[2]->wave));
}

TEST_F(ChapterStartTest, AnEarlierChapterPlaysWithTheWavesOfTheHighestUnlockedOne) {
    GameData::UserLoginData.role_data.CurChapterLv = 3;
    OpenChapterList();
    Press(Card(1));
    Press("Canvas/ChapterView/StartBtn");
    Frame();
    EXPECT_EQ(world->ActiveSceneName(), "Fight");
    EXPECT_EQ(GameData::TempChapterLv, 1);
    EXPECT_EQ(GameData::WaveCount.size(), static_cast<size_t>(GameData::AllChapter[2]->wave));
}

TEST_F(ChapterStartTest, MissingDataShowsAMessageAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> break_it;
        std::string message;
    };
    const Case cases[] = {
        {"a cultivation level without a row", [] { GameData::LianTiAtributeLv[2] = 99; }, "修炼数据缺失，无法开始战斗"},
        {"fewer levels than cultivation lines", [] { GameData::LianTiAtributeLv.pop_back(); },
         "修炼数据缺失，无法开始战斗"},
        {"a weapon at level 0", [] { GameData::WeaponInfoData[0].lvl = 0; }, "神兵数据缺失，无法开始战斗"},
        {"a weapon beyond its table", [] { GameData::WeaponInfoData[0].lvl = 7; }, "神兵数据缺失，无法开始战斗"},
        {"no weapons at all", [] { GameData::WeaponInfoData.clear(); }, "神兵数据缺失，无法开始战斗"},
        {"a chapter past the table", [] { GameData::UserLoginData.role_data.CurChapterLv = 16; },
         "章节数据缺失，无法开始战斗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewAccount();
        c.break_it();
        GameData::TempChapterLv = 1;
        ChapterView* view = OpenChapterList();
        PlayABattle();
        const nlohmann::json skillsBefore = Json(GameData::UserData.HaveSkill);
        const size_t propsBefore = GameData::HaveProp.size();
        view->curChapterLv = 1;
        Press("Canvas/ChapterView/StartBtn");
        Frame();
        EXPECT_EQ(TipsShown(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(world->ActiveSceneName(), "MainScene");
        EXPECT_EQ(Json(GameData::UserData.HaveSkill), skillsBefore);
        EXPECT_EQ(GameData::HaveProp.size(), propsBefore);
        EXPECT_EQ(GameData::CurExpLv, 9);
        RunSeconds(1.6f);
    }
}

// The list opens with the highest unlocked chapter's card in view: in the
// middle of the list where the list's ends allow, at an end otherwise; a
// chapter past the last card shows the last card. Choosing a card jumps back.
TEST_F(ChapterStartTest, TheListScrollsToTheHighestUnlockedChaptersCard) {
    engine::UiSystem ui;
    auto rectOf = [&](const std::string& path) { return engine::UiSystem::CanvasRectOf(*Obj(path)); };
    for (int32_t chapter : {1, 2, 5, 8, 10, 14, 15, 16}) {
        SCOPED_TRACE(chapter);
        GameData::UserLoginData.role_data.CurChapterLv = chapter;
        OpenChapterList();
        for (int pressed = 0; pressed < 2; ++pressed) {
            Frame();
            ui.Layout(world->Roots());  // as a window lays the screen out before drawing
            const engine::RectF list = rectOf("Canvas/ChapterView/Scroll");
            const engine::RectF card = rectOf(Card(std::min(chapter, 15)));
            EXPECT_GE(card.x, list.x);
            EXPECT_LE(card.x + card.w, list.x + list.w);
            const float offCentre = (card.x + card.w / 2) - (list.x + list.w / 2);
            // The cards run from chapter 15 on the left to chapter 1 on the right.
            if (chapter <= 2) EXPECT_GT(offCentre, 1);
            else if (chapter >= 14) EXPECT_LT(offCentre, -1);
            else EXPECT_NEAR(offCentre, 0, 1);
            Press(Card(1));
        }
    }
}

TEST_F(ChapterStartTest, ACardShowsItsTipsAndTheSecondTapHidesThem) {
    GameData::UserLoginData.role_data.CurChapterLv = 3;
    OpenChapterList();
    EXPECT_TRUE(Shown(Card(3) + "/Point"));
    EXPECT_FALSE(Shown(Card(2) + "/Point"));
    EXPECT_FALSE(Shown(Card(2) + "/Lock"));
    EXPECT_TRUE(Shown(Card(4) + "/Lock"));
    EXPECT_EQ(TextOf(Card(2) + "/Image/Tips1"), GameData::AllChapter[1]->tips1);
    EXPECT_EQ(TextOf(Card(2) + "/Image/Tips4"), GameData::AllChapter[1]->tips4);

    Press(Card(2));
    EXPECT_TRUE(Shown(Card(2) + "/Image"));
    EXPECT_TRUE(Shown(Card(2) + "/Point"));
    EXPECT_FALSE(Shown(Card(3) + "/Point"));
    Press(Card(5));  // any card may be chosen; the other boxes close
    EXPECT_FALSE(Shown(Card(2) + "/Image"));
    EXPECT_TRUE(Shown(Card(5) + "/Image"));
    Press(Card(2));
    Press(Card(2));
    EXPECT_FALSE(Shown(Card(2) + "/Image"));
    EXPECT_TRUE(Shown(Card(2) + "/Point"));
    EXPECT_FALSE(Shown(Card(5) + "/Image"));
}

TEST_F(ChapterStartTest, AfterABattleTheSceneOpensOnTheChapterListAndTheBackButtonLeavesIt) {
    GameData::isFight = true;
    OpenMainScene();
    EXPECT_TRUE(Shown("Canvas/ChapterView"));
    EXPECT_FALSE(Shown("Canvas/EnterGameView"));
    Press("Canvas/ChapterView/ReturnBtn");
    EXPECT_FALSE(Shown("Canvas/ChapterView"));
    EXPECT_TRUE(Shown("Canvas/EnterGameView"));
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/Gold/GoldVal"), "500");
    EXPECT_EQ(TextOf("Canvas/EnterGameView/TopBar/LingShi/LingShiVal"), "200");
}

// Fight asks the server for the battle's ticket: with one, the battle plays
// the server's seed and its record will carry the ticket; a 404 (an older
// server), a broken reply or a ticket for another chapter start the battle
// at once with the game's own seed and no ticket.
TEST_F(ChapterStartTest, TheBattleStartsWithTheServersTicketOrWithoutOne) {
    struct Case {
        const char* name;
        int status;
        std::string reply;
        bool ticketed;
    } cases[] = {
        {"a ticket", 200, R"({"ticket":"Ab_9-z","seed":"18446744073709551615","level":2,"success":"success"})", true},
        {"an older server", 404, R"({"success":"fail","code":"unknown_endpoint"})", false},
        {"a refusal", 200, R"({"success":"fail","code":"bad_level"})", false},
        {"another level's ticket", 200, R"({"ticket":"Ab","seed":"5","level":1,"success":"success"})", false},
        {"a seed that is no number", 200, R"({"ticket":"Ab","seed":"5x","level":2,"success":"success"})", false},
        {"a ticket with a space", 200, R"({"ticket":"A b","seed":"5","level":2,"success":"success"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Server().Answer("/vekt/battleticket", c.reply, c.status);
        OpenChapterList();
        Press("Canvas/ChapterView/StartBtn");
        // The start waits for the answer; a second tap starts nothing more.
        EXPECT_FALSE(Get<engine::Button>("Canvas/ChapterView/StartBtn")->interactable);
        Press("Canvas/ChapterView/StartBtn");
        ASSERT_TRUE(RunUntil([&] { return world->ActiveSceneName() == "Fight"; }));
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/vekt/battleticket");
        EXPECT_EQ(requests[0].query, "uid=7&session=0123456789abcdef&time=1700000000000&level=2")
            << "the level a first win of chapter 1 reports";
        if (c.ticketed) {
            EXPECT_EQ(GameData::BattleTicket, "Ab_9-z");
            EXPECT_EQ(GameData::BattleSeed, 18446744073709551615ull);
        } else {
            EXPECT_EQ(GameData::BattleTicket, "");
            EXPECT_NE(GameData::BattleSeed, 0u);
        }
    }
}

}  // namespace
}  // namespace screenstest
