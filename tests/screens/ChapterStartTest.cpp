// The chapter list and the chapter start: the battle's working state rebuilt
// from the pristine copies, the hero's values from the account, its
// cultivation and its weapon, and the checks before a battle opens.
#include <nlohmann/json.hpp>

#include "ScreensFixture.h"
#include "data/TableJson.h"
#include "engine/ScrollView.h"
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
    EXPECT_EQ(Json(GameData::WaveCount), Json(RecordList<RushEnemy>(GameData::WaveCountCopy.begin(),
                                                                     GameData::WaveCountCopy.begin() + waves)));
    EXPECT_FALSE(SharesARecord(GameData::WaveCount, GameData::WaveCountCopy));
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
    EXPECT_EQ(hero.Hp, 777);       // hit points and speed keep the login's values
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
        {"fewer levels than cultivation lines", [] { GameData::LianTiAtributeLv.pop_back(); }, "修炼数据缺失，无法开始战斗"},
        {"a weapon at level 0", [] { GameData::WeaponInfoData[0].lvl = 0; }, "神兵数据缺失，无法开始战斗"},
        {"a weapon beyond its table", [] { GameData::WeaponInfoData[0].lvl = 7; }, "神兵数据缺失，无法开始战斗"},
        {"no weapons at all", [] { GameData::WeaponInfoData.clear(); }, "神兵数据缺失，无法开始战斗"},
        {"a chapter past the table", [] { GameData::UserLoginData.role_data.CurChapterLv = 16; }, "章节数据缺失，无法开始战斗"},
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

TEST_F(ChapterStartTest, TheListScrollsToTheHighestUnlockedChapter) {
    struct Case {
        int32_t chapter;
        float position;
    };
    // The positions are indexed by the chapter number itself; 15 is past
    // their end and takes the last one.
    const Case cases[] = {{1, 1}, {4, 1}, {5, 0.57f}, {6, 0.73f}, {8, 0.58f}, {9, 0.27f}, {10, 0}, {14, 0}, {15, 0}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ChapterView::ScrollPosition(c.chapter), c.position) << c.chapter;
        GameData::UserLoginData.role_data.CurChapterLv = c.chapter;
        ChapterView* view = OpenChapterList();
        EXPECT_FLOAT_EQ(view->scroll->HorizontalNormalizedPosition(), c.position) << c.chapter;
        // Choosing a card jumps back there too.
        Press(Card(1));
        EXPECT_FLOAT_EQ(view->scroll->HorizontalNormalizedPosition(), c.position) << c.chapter;
    }
    GameData::ChapterPos = {1, 0.5f, 0.25f};
    EXPECT_FLOAT_EQ(ChapterView::ScrollPosition(7), 0.25f);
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

}  // namespace
}  // namespace screenstest
