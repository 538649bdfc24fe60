/*
 * Tests how LoadConfigData reads the JSON tables from a resource store and fills the static
 * GameData lists. Load is all or nothing: it gathers the problems of the tables into one error
 * text and touches GameData only when there are none. Several tables end up both in a working
 * list, which play may change, and in a pristine copy made of separate objects. Grouped tables
 * keep their keys in order of first appearance in the file. Problems between tables are only
 * logged, and the tables load once per run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data/GameData.h"
#include "data/LoadConfigData.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"

namespace {

// Text assets held in memory: every table empty but for one weapon, unless a test sets it.
class MemoryStore : public engine::ResourceStore {
public:
    // Each table needs at least an empty data list, because Load treats an absent one as an error.
    // A test can then set just the tables it is about.
    MemoryStore() {
        for (const char* name :
             {"SkillJson", "FightLvJson", "SkillUpJson", "RushEnemyJson", "RushBossJson", "PropJson", "SuperSkillJson",
              "EnemyJson", "ChapterJson", "WeaponJson", "ItemJson", "SkillRankJson", "SkillAttributeJson",
              "CharUpgradeJson", "ChengJiuJson", "CommonPropJson"})
            texts[std::string("tables/") + name] = R"({"data":[]})";
        // An empty weapon table is refused, so one weapon is the least with which the other tests
        // can load.
        Set("WeaponJson", R"({"data":[{"id":1,"level":1}]})");
    }
    // Keys have no file ending, though the loader's messages add ".json" to the same path.
    void Set(const std::string& table, std::string text) { texts["tables/" + table] = std::move(text); }
    // With the text gone, Kind answers None and ReadText nullopt, as for a table that does not
    // exist.
    void Drop(const std::string& table) { texts.erase("tables/" + table); }

    engine::AssetKind Kind(std::string_view path) const override {
        return texts.count(std::string(path)) ? engine::AssetKind::Text : engine::AssetKind::None;
    }
    std::optional<std::string> ReadText(std::string_view path) const override {
        auto it = texts.find(std::string(path));
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    const engine::Sprite* LoadSprite(std::string_view) override { return nullptr; }
    const engine::Template* LoadTemplate(std::string_view) override { return nullptr; }

    std::map<std::string, std::string> texts;
};

// Puts the global state back around each test: GameData, the loader's instance pointer and the log
// sink. A second load in the same run is refused, so without this only the first test to load
// would succeed.
class LoadConfigDataTest : public testing::Test {
protected:
    void SetUp() override {
        GameData::Reset();
        LoadConfigData::instance = nullptr;
        // The sink captures this fixture and collects log lines in log_.
        old_ = engine::SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override {
        // The lambda points at this fixture, so the old sink must be back before the fixture is
        // destroyed.
        engine::SetLogSink(old_);
        GameData::Reset();
        LoadConfigData::instance = nullptr;
    }
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test goes
    // on with its next line.
    void Load(const MemoryStore& store) {
        std::string error;
        ASSERT_TRUE(loader_.Load(store, error)) << error;
    }

    // Load stores this object's address in LoadConfigData::instance, which is why TearDown clears
    // the pointer before the fixture goes away.
    LoadConfigData loader_;
    std::vector<std::string> log_;
    engine::LogSink old_;
};

TEST_F(LoadConfigDataTest, UpgradeQueuesAndFlagsKeepTheFileOrderOfSkills) {
    MemoryStore store;
    store.Set("SkillJson", R"({"data":[{"ID":1},{"ID":3}]})");
    // Skill 3 comes first, then 1, then 9, so the keys are expected as 3, 1, 9 and not sorted.
    // Steps 31 and 32 join in one queue although step 11 stands between them.
    store.Set("SkillUpJson", R"({"data":[{"ID":31,"skillid":3},{"ID":11,"skillid":1},{"ID":32,"skillid":3},
                                          {"ID":91,"skillid":9}]})");
    Load(store);
    EXPECT_EQ(LoadConfigData::instance, &loader_);
    EXPECT_EQ(GameData::SkillExpLv.Keys(), (std::vector<int32_t>{3, 1, 9}));
    EXPECT_EQ(GameData::SkillExpLvCopy.Keys(), (std::vector<int32_t>{3, 1, 9}));
    EXPECT_EQ(GameData::isHaveSprop.Keys(), (std::vector<int32_t>{3, 1, 9}));  // 9 is in no skill record, still flagged
    for (const auto& [key, dropped] : GameData::isHaveSprop) EXPECT_FALSE(dropped) << key;
    // ValueAt takes a position, not a key: position 0 is the queue of skill 3.
    const auto& three = GameData::SkillExpLv.ValueAt(0);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0]->ID, 31);
    EXPECT_EQ(three[1]->ID, 32);
    // Working and pristine queues hold separate clones.
    EXPECT_NE(three[0], GameData::SkillExpLvCopy.ValueAt(0)[0]);
    // Writing to the working step must not show in the copy, whose attackbuf stays 0.
    three[0]->attackbuf = 50;
    EXPECT_EQ(GameData::SkillExpLvCopy.ValueAt(0)[0]->attackbuf, 0);
    // The table text has no isselect key, yet a loaded step has it set.
    EXPECT_TRUE(three[0]->isselect);
}

TEST_F(LoadConfigDataTest, SkillsAndWavesGetWorkingAndPristineCopies) {
    MemoryStore store;
    store.Set("SkillJson", R"({"data":[{"ID":2,"lv":1,"attack":7},{"ID":5,"lv":1}]})");
    store.Set("RushEnemyJson", R"({"data":[{"wave":1,"enemy":4,"rushspeed":1.5},{"wave":2,"enemy":6,"rushspeed":1}]})");
    store.Set("CommonPropJson", R"({"data":[{"type":2,"ID":32,"heal":20}]})");
    Load(store);
    // One skill table fills three lists: AllSkill, the player's HaveSkill and HaveSkillCopy.
    ASSERT_EQ(GameData::AllSkill.size(), 2u);
    ASSERT_EQ(GameData::UserData.HaveSkill.size(), 2u);
    ASSERT_EQ(GameData::HaveSkillCopy.size(), 2u);
    // Three separate objects per skill.
    GameData::UserData.HaveSkill[0]->lv = 11;
    GameData::UserData.HaveSkill[0]->ishave = true;
    EXPECT_EQ(GameData::AllSkill[0]->lv, 1);
    EXPECT_EQ(GameData::HaveSkillCopy[0]->lv, 1);
    EXPECT_FALSE(GameData::HaveSkillCopy[0]->ishave);
    EXPECT_EQ(GameData::HaveSkillCopy[1]->ID, 5);
    // The battle counts the wave records down in place; the copies stay.
    ASSERT_EQ(GameData::WaveCount.size(), 2u);
    // Takes the working count from 4 to 3, while the copy must still say 4.
    GameData::WaveCount[0]->enemy -= 1;
    EXPECT_EQ(GameData::WaveCountCopy[0]->enemy, 4);
    EXPECT_EQ(GameData::WaveCountCopy[1]->rushspeed, 1.0f);
    // Common props likewise.
    ASSERT_EQ(GameData::Commonprop.size(), 1u);
    // Compares pointers, not contents: the two lists must not share the object.
    EXPECT_NE(GameData::Commonprop[0], GameData::CommonpropCopy[0]);
    EXPECT_EQ(GameData::CommonpropCopy[0]->heal, 20);
    EXPECT_EQ(GameData::CommonpropCopy[0]->type, 2);
}

TEST_F(LoadConfigDataTest, GroupsAndTheirStartValues) {
    MemoryStore store;
    store.Set(
        "ChengJiuJson",
        R"({"data":[{"ID":1,"leixing":1,"rank":1},{"ID":2,"leixing":1,"rank":2},{"ID":3,"leixing":2,"rank":1}]})");
    store.Set("CharUpgradeJson", R"({"data":[{"id":2,"level":1},{"id":1,"level":1},{"id":2,"level":2}]})");
    // Skill 4 has the IDs 5, 2, 9 and skill 6 has 7, 1, both out of order and interleaved, so
    // grouping and sorting are each put to the test.
    store.Set(
        "ItemJson",
        R"({"data":[{"ID":5,"skill":4},{"ID":7,"skill":6},{"ID":2,"skill":4},{"ID":9,"skill":4},{"ID":1,"skill":6}]})");
    // The first record has no isCurLv, so a true there must come from the loader. Weapon 2 brings
    // its own true, which must survive, and its level 2 has no such key and reads as false.
    store.Set(
        "WeaponJson",
        R"({"data":[{"id":1,"level":1},{"id":1,"level":2,"isCurLv":false},{"id":2,"level":1,"isCurLv":true},{"id":2,"level":2}]})");
    Load(store);
    EXPECT_EQ(GameData::AllChengJiu.Keys(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(GameData::AllChengJiu[1].size(), 2u);
    EXPECT_EQ(GameData::AllChengJiu[2].size(), 1u);
    EXPECT_EQ(GameData::ChengJiuData.Keys(), (std::vector<int32_t>{1, 2}));
    // The value starts at 1 for each group and is not the group's size, which is 2 here.
    EXPECT_EQ(GameData::ChengJiuData.Get(1), 1);
    EXPECT_EQ(GameData::ChengJiuData.Get(2), 1);

    EXPECT_EQ(GameData::CharUpgradeData.Keys(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(GameData::CharUpgradeData[2].size(), 2u);
    EXPECT_EQ(GameData::CharLvData.Keys(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(GameData::CharLvData.Get(2), 1);

    // Every fragment group is sorted by ID, not only the first.
    std::vector<int32_t> four, six;
    for (const auto& i : GameData::AllSuiPian[4]) four.push_back(i->ID);
    for (const auto& i : GameData::AllSuiPian[6]) six.push_back(i->ID);
    EXPECT_EQ(four, (std::vector<int32_t>{2, 5, 9}));
    EXPECT_EQ(six, (std::vector<int32_t>{1, 7}));

    // Only the first weapon's first level is marked; the others keep their file value.
    EXPECT_TRUE(GameData::AllWeapon[1][0]->isCurLv);
    EXPECT_FALSE(GameData::AllWeapon[1][1]->isCurLv);
    EXPECT_TRUE(GameData::AllWeapon[2][0]->isCurLv);
    EXPECT_FALSE(GameData::AllWeapon[2][1]->isCurLv);
}

TEST_F(LoadConfigDataTest, ABadTableLeavesGameDataUntouchedAndNamesEveryProblem) {
    GameData::AllSkill.push_back(std::make_shared<Skill>());  // what was there before stays
    MemoryStore store;
    store.Set("SkillJson", R"({"data":[{"ID":1}]})");
    // This table and SkillJson are valid. They show that good tables are not stored either when
    // another one fails.
    store.Set("SkillUpJson", R"({"data":[{"skillid":1}]})");
    store.Set("ChapterJson", R"({"data":[{"wave":"3"}]})");
    store.Drop("PropJson");
    std::string error;
    EXPECT_FALSE(loader_.Load(store, error));
    // Both problems come from a single call, so loading does not stop at the first. Records are
    // counted from 1 and data indexes from 0, hence "record 1 (data[0])".
    EXPECT_EQ(error,
              "tables/PropJson.json: the table is missing\n"
              "tables/ChapterJson.json: record 1 (data[0]), key \"wave\": expected an integer, found the string \"3\"");
    EXPECT_EQ(LoadConfigData::instance, nullptr);
    // The size is 1 because of the skill pushed at the start; the one in the table was not added.
    EXPECT_EQ(GameData::AllSkill.size(), 1u);
    EXPECT_TRUE(GameData::UserData.HaveSkill.empty());
    EXPECT_TRUE(GameData::SkillExpLv.empty());
    EXPECT_TRUE(GameData::isHaveSprop.empty());
}

TEST_F(LoadConfigDataTest, AnEmptyWeaponTableIsRefused) {
    MemoryStore store;
    store.Set("WeaponJson", R"({"data":[]})");
    std::string error;
    EXPECT_FALSE(loader_.Load(store, error));
    // The table itself is well formed. It is refused because the loader marks the first level of
    // the first weapon and would have nothing to mark.
    EXPECT_EQ(error,
              "tables/WeaponJson.json: the table holds no weapon; the first weapon's first level is the current one");
    EXPECT_TRUE(GameData::AllWeapon.empty());
}

TEST_F(LoadConfigDataTest, TablesLoadOncePerRun) {
    MemoryStore store;
    store.Set("SkillUpJson", R"({"data":[{"skillid":1}]})");
    Load(store);
    // A different loader object is refused too, so the limit holds for the whole run and not per
    // loader.
    LoadConfigData again;
    std::string error;
    EXPECT_FALSE(again.Load(store, error));
    EXPECT_EQ(error, "the tables are already loaded; they load once per run");
    EXPECT_EQ(LoadConfigData::instance, &loader_);
    // The table has one step for skill 1; a second pass over it would make this 2.
    EXPECT_EQ(GameData::SkillExpLvCopy[1].size(), 1u);  // no second set of clones
}

TEST_F(LoadConfigDataTest, SoundFixtureTablesLoadWithoutTableCheckNotes) {
    engine::FileResourceStore store(BW_DATA_FIXTURES);
    // Must be set before Load. It replaces the default folder, so the tables are read from sound/
    // under the fixture root.
    loader_.folder = "sound/";
    std::string error;
    ASSERT_TRUE(loader_.Load(store, error)) << error;
    EXPECT_EQ(GameData::AllSkill.size(), 10u);
    EXPECT_EQ(GameData::SkillExpLv.size(), 10u);
    EXPECT_EQ(GameData::AllChapter.size(), 14u);
    EXPECT_EQ(GameData::AllSuiPian.size(), 10u);
    EXPECT_EQ(GameData::AllWeapon.Keys(), (std::vector<int32_t>{1, 2}));
    // The streamed front() is evaluated only when the check fails, and then log_ has at least one
    // line.
    EXPECT_TRUE(log_.empty()) << log_.front();
}

TEST_F(LoadConfigDataTest, CrossTableProblemsAreLoggedAndTheGameGoesOn) {
    MemoryStore store;
    // Skill 1 has no step in the empty SkillUpJson. Load still succeeds and only writes a note.
    store.Set("SkillJson", R"({"data":[{"ID":1,"cd":1}]})");
    std::string error;
    ASSERT_TRUE(loader_.Load(store, error)) << error;
    const std::string note =
        "table check: tables/SkillJson.json: record 1 (data[0]), key \"ID\": skill 1 has no upgrade step in "
        "tables/SkillUpJson.json; the level-up choice looks up every skill's steps";
    // Searches the log instead of comparing it whole, so other notes about the nearly empty tables
    // do not matter.
    EXPECT_NE(std::find(log_.begin(), log_.end(), note), log_.end());
    EXPECT_EQ(GameData::AllSkill.size(), 1u);
}

}  // namespace
