/*
 * Runs TableCheck over a folder of JSON tables and compares its exit code, summary and problem
 * lines word for word. Apart from the missing-folder test, the tests work on a Tables object: it
 * copies the sound fixtures to a temporary folder, Edit, Write or Remove damages the copy, and Run
 * then checks it. The single-table rules are cases of one parameterised test, where a Breach
 * carries the table, the change and the lines expected. Whole lists are compared, so the order of
 * the problems counts too. Changes address records by index and therefore depend on the record
 * order of the fixtures.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/TableCheck.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// This folder is a read-only source for the tests: changes go to the copies that Tables makes.
const fs::path kSound = fs::path(BW_DATA_FIXTURES) / "sound";

// A copy of the sound fixture tables in a folder of this test's own.
class Tables {
public:
    // Needs a running test, because current_test_info() returns null outside one and is
    // dereferenced at once. The suite name, test name and process id together form the folder
    // name, so test processes running side by side do not overwrite one another's tables.
    Tables() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have names with slashes, such as Cases/TableCheckRules, and a slash
        // left in would be taken as a subfolder. The cast matters because isalnum is undefined for
        // negative char values.
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        dir_ = fs::path(testing::TempDir()) / ("bw_tables_" + name + "_" + std::to_string(getpid()));
        // A folder left behind by an earlier process with the same id must go first: copy_file
        // throws when its target already exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Keeps just the file name of each entry, so the fixtures must be plain files lying
        // directly in the folder.
        for (const auto& entry : fs::directory_iterator(kSound))
            fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    ~Tables() { fs::remove_all(dir_); }

    // Changes one table's JSON.
    void Edit(const std::string& table, const std::function<void(json&)>& change) {
        // The text is parsed completely before Write truncates the same file. Edits add up, since
        // a second Edit of a table starts from the result of the first. Invalid JSON makes parse
        // throw, so a table broken through Write cannot be passed to Edit afterwards.
        std::ifstream in(dir_ / (table + ".json"));
        json j = json::parse(in);
        change(j);
        Write(table, j.dump(1));
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following Run reads it.
    void Write(const std::string& table, const std::string& text) { std::ofstream(dir_ / (table + ".json")) << text; }
    void Remove(const std::string& table) { fs::remove(dir_ / (table + ".json")); }

    // Runs the check: exit code, summary, problems.
    int Run(std::string* out = nullptr, std::vector<std::string>* problems = nullptr) const {
        // Summary and problems come through separate streams, which lets a test demand that one of
        // them is empty.
        std::ostringstream o, e;
        int rc = TableCheck::Run(dir_, o, e);
        if (out) *out = o.str();
        if (problems) {
            // One line becomes one entry. The final newline adds no empty entry, and an empty
            // stream leaves the list empty.
            std::istringstream lines(e.str());
            for (std::string line; std::getline(lines, line);) problems->push_back(line);
        }
        return rc;
    }

private:
    fs::path dir_;
};

// The baseline for the other cases: the untouched fixtures must give no problem, otherwise the
// lists expected after a change would contain foreign lines.
TEST(TableCheck, SoundTablesGiveOneSummaryLinePerTable) {
    Tables tables;
    std::string out;
    std::vector<std::string> problems;
    EXPECT_EQ(tables.Run(&out, &problems), 0);
    EXPECT_TRUE(problems.empty());
    // The summary follows a fixed table order, which is not alphabetical, and a count of 1 is
    // written "record" without the s.
    EXPECT_EQ(out,
              "SkillJson: 10 records\nFightLvJson: 3 records\nSkillUpJson: 10 records\nRushEnemyJson: 2 records\n"
              "RushBossJson: 1 record\nPropJson: 10 records\nSuperSkillJson: 10 records\nEnemyJson: 3 records\n"
              "ChapterJson: 14 records\nWeaponJson: 3 records\nItemJson: 40 records\nSkillRankJson: 30 records\n"
              "SkillAttributeJson: 1 record\nCharUpgradeJson: 4 records\nChengJiuJson: 3 records\n"
              "CommonPropJson: 2 records\n");
}

// Three kinds of failure in one run: a missing file, a wrong value type and broken JSON. They are
// reported in the table order of the summary (Skill, Enemy, Item), not in the order of the damage.
// No rule problems join them, although SkillJson now lacks skills 2 to 10, so an unreadable table
// holds the rule checks back.
TEST(TableCheck, ReadingErrorsOfEveryFileAreReportedTogether) {
    Tables tables;
    tables.Remove("ItemJson");
    tables.Write("SkillJson", R"({"data":[{"ID":1,"cd":"2"}]})");
    // The text is 10 characters long, so its end is reported as column 11.
    tables.Write("EnemyJson", "{\"data\": [");
    std::vector<std::string> problems;
    EXPECT_EQ(tables.Run(nullptr, &problems), 1);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "SkillJson.json: record 1 (data[0]), key \"cd\": expected a number, found the string \"2\"",
                            "EnemyJson.json: not valid JSON: at line 1, column 11: syntax error while parsing value - "
                            "unexpected end of input; expected '[', '{', or a literal",
                            "ItemJson.json: the table is missing",
                        }));
}

// Calls the check directly, since a Tables object would create its folder. The whole folder gives
// a single line instead of one "table is missing" line per table.
TEST(TableCheck, MissingFolderIsAnError) {
    std::ostringstream out, err;
    EXPECT_EQ(TableCheck::Run("/nonexistent/bw/tables", out, err), 1);
    EXPECT_EQ(err.str(), "/nonexistent/bw/tables: no such folder\n");
}

// One way to damage a sound table, with the outcome expected from it.
struct Breach {
    // Becomes the end of the test's name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    const char* table;
    // Receives the parsed table and changes it in place; the result is written back by Edit.
    std::function<void(json&)> change;
    // The complete list in output order. A change that breaks several rules, or rules of other
    // tables, needs a line for each.
    std::vector<std::string> problems;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const Breach& b, std::ostream* os) { *os << b.name; }

class TableCheckRules : public testing::TestWithParam<Breach> {};

TEST_P(TableCheckRules, ReportEveryProblemWithFileRecordAndKey) {
    Tables tables;
    tables.Edit(GetParam().table, GetParam().change);
    std::string out;
    std::vector<std::string> problems;
    EXPECT_EQ(tables.Run(&out, &problems), 1);
    // A single problem suppresses the whole summary, even for the tables that are sound.
    EXPECT_EQ(out, "");
    EXPECT_EQ(problems, GetParam().problems);
}

// The index counts from 0, while messages count records from 1: Rec(j, 9) is "record 10
// (data[9])". The reference points into the array, so do not hold it across a push_back, insert or
// erase. An index past the end would silently extend the array with nulls instead of failing.
json& Rec(json& j, size_t i) { return j["data"][i]; }

// One change often shows up in several tables. Erasing skill 4 in SkillMissing, for example, also
// strands its upgrade step, super prop, super form and four fragment items, records 13 to 16. The
// last argument names each test after its Breach.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCheckRules,
    testing::Values(
        Breach{"SkillMissing",
               "SkillJson",
               [](json& j) { j["data"].erase(3); },
               {"SkillJson.json: no skill with ID 4; the game has the ten skills 1 to 10",
                "SkillUpJson.json: record 4 (data[3]), key \"skillid\": no skill with ID 4 in SkillJson.json",
                "PropJson.json: record 4 (data[3]), key \"superskillid\": no skill with ID 4 in SkillJson.json",
                "SuperSkillJson.json: record 4 (data[3]), key \"ID\": no skill with ID 4 in SkillJson.json",
                "ItemJson.json: record 13 (data[12]), key \"skill\": no skill with ID 4 in SkillJson.json",
                "ItemJson.json: record 14 (data[13]), key \"skill\": no skill with ID 4 in SkillJson.json",
                "ItemJson.json: record 15 (data[14]), key \"skill\": no skill with ID 4 in SkillJson.json",
                "ItemJson.json: record 16 (data[15]), key \"skill\": no skill with ID 4 in SkillJson.json"}},
        Breach{
            "SkillTwiceAndOutOfRoster",
            "SkillJson",
            [](json& j) {
                // Record 10 turns into a second skill 2, which also leaves skill 10 missing. The
                // rows that refer to skill 10 are then reported one by one, among them its four
                // fragment items, records 37 to 40.
                Rec(j, 9)["ID"] = 2;
                // An ID outside 1 to 10 is reported and still held to other rules: skill 11 also
                // gets a line for its missing upgrade step and one for its 0 fragment items.
                j["data"].push_back({{"ID", 11}, {"cd", 1}});
            },
            {"SkillJson.json: record 10 (data[9]), key \"ID\": skill ID 2 is given twice; the first is record 2",
             "SkillJson.json: record 11 (data[10]), key \"ID\": skill ID 11 is none of the game's ten skills (1 to 10)",
             "SkillJson.json: no skill with ID 10; the game has the ten skills 1 to 10",
             "SkillUpJson.json: record 10 (data[9]), key \"skillid\": no skill with ID 10 in SkillJson.json",
             "SkillJson.json: record 11 (data[10]), key \"ID\": skill 11 has no upgrade step in SkillUpJson.json; the "
             "level-up choice looks up every skill's steps",
             "PropJson.json: record 10 (data[9]), key \"superskillid\": no skill with ID 10 in SkillJson.json",
             "SuperSkillJson.json: record 10 (data[9]), key \"ID\": no skill with ID 10 in SkillJson.json",
             "ItemJson.json: record 37 (data[36]), key \"skill\": no skill with ID 10 in SkillJson.json",
             "ItemJson.json: record 38 (data[37]), key \"skill\": no skill with ID 10 in SkillJson.json",
             "ItemJson.json: record 39 (data[38]), key \"skill\": no skill with ID 10 in SkillJson.json",
             "ItemJson.json: record 40 (data[39]), key \"skill\": no skill with ID 10 in SkillJson.json",
             "ItemJson.json: skill 11 has 0 fragment items; its four attributes are paid with one each, so it needs "
             "4"}},
        Breach{"CooldownZeroOnlyMattersForTimedSkills",
               "SkillJson",
               [](json& j) {
                   // Two skills get the same zero and just record 1 is reported, so the rule goes
                   // by the skill and not by the value alone.
                   Rec(j, 0)["cd"] = 0;
                   Rec(j, 2)["cd"] = 0;  // the Tai Chi array is placed once, not timed
               },
               {"SkillJson.json: record 1 (data[0]), key \"cd\": the skill fires every cd seconds, so cd must be above "
                "0, found 0"}},
        Breach{"SkillWithoutSteps",
               "SkillUpJson",
               [](json& j) { j["data"].erase(4); },
               {"SkillJson.json: record 5 (data[4]), key \"ID\": skill 5 has no upgrade step in SkillUpJson.json; the "
                "level-up choice looks up every skill's steps"}},
        Breach{"StepRemovingTheCooldown",
               "SkillUpJson",
               [](json& j) { Rec(j, 1)["cd"] = 100; },
               {"SkillUpJson.json: record 2 (data[1]), key \"cd\": shortening the cooldown by 100 percent leaves none; "
                "it must stay below 100"}},
        Breach{"NoSuperPropForASkillThatCanEmptyItsQueue",
               "PropJson",
               [](json& j) { j["data"].erase(6); },
               {"SkillJson.json: record 7 (data[6]), key \"ID\": skill 7 can empty its upgrade queue (its only step "
                "runs out at level 2), so a boss drops its super prop, but PropJson.json has no super prop with "
                "superskillid 7"}},
        Breach{"NoSuperFormForASkillThatReachesTheTopLevel",
               "SuperSkillJson",
               [](json& j) { j["data"].erase(1); },
               {"SkillJson.json: record 2 (data[1]), key \"ID\": skill 2 can empty its upgrade queue (its only step "
                "runs out at level 2) and turn super, but SuperSkillJson.json has no row with ID 2"}},
        Breach{"SuperPropTypeAndTwin",
               "PropJson",
               [](json& j) {
                   // Without the key the record keeps its initial type 0, which is why the message
                   // says "found 0" and not that the key is missing. The prop still counts as the
                   // one for skill 1, as no line reports skill 1 without a super prop.
                   Rec(j, 0).erase("type");
                   // Breaks two rules at once: skill 2 now has two super props, of which the later
                   // is reported, and skill 3 has none.
                   Rec(j, 2)["superskillid"] = 2;
               },
               {"PropJson.json: record 1 (data[0]), key \"type\": a super prop has type 1, found 0",
                "PropJson.json: record 3 (data[2]), key \"superskillid\": skill 2 already has its super prop in record "
                "2; this one never drops",
                "SkillJson.json: record 3 (data[2]), key \"ID\": skill 3 can empty its upgrade queue (its only step "
                "runs out at level 2), so a boss drops its super prop, but PropJson.json has no super prop with "
                "superskillid 3"}},
        Breach{"TaiChiBulletsBeyondTheDirections",
               "SuperSkillJson",
               [](json& j) { Rec(j, 2)["count2"] = 9; },
               {"SuperSkillJson.json: record 3 (data[2]), key \"count2\": the super Tai Chi array fires count2 bullets "
                "along 8 directions; it must be 0 to 8, found 9"}},
        Breach{
            "FightLevelsOutOfOrder",
            "FightLvJson",
            [](json& j) {
                // The expected level comes from the record's position. Record 2 is reported, but
                // the 3 in record 3 is still right and gives no line of its own.
                Rec(j, 1)["Lv"] = 3;
                // Equal to the end of level 2, which is already refused: the totals must strictly
                // rise.
                Rec(j, 2)["TotleLv"] = 250;
            },
            {"FightLvJson.json: record 2 (data[1]), key \"Lv\": levels count 1, 2, 3 ... in order; expected 2, found 3",
             "FightLvJson.json: record 3 (data[2]), key \"TotleLv\": each level must end above the one before (250), "
             "found 250"}},
        Breach{"WaveWithoutInterval",
               "RushEnemyJson",
               [](json& j) { Rec(j, 1)["rushspeed"] = 0; },
               {"RushEnemyJson.json: record 2 (data[1]), key \"rushspeed\": enemies spawn every rushspeed seconds, so "
                "it must be above 0, found 0"}},
        Breach{"TooFewChaptersAndAnEmptyBattle",
               "ChapterJson",
               [](json& j) {
                   // Drops the last of the 14 chapters, so the records changed next keep their
                   // positions.
                   j["data"].erase(13);
                   // RushEnemyJson has 2 records, which makes 3 the smallest wave count that goes
                   // too far.
                   Rec(j, 0)["wave"] = 3;
                   Rec(j, 1)["move"] = 0;
               },
               {"ChapterJson.json: the chapter list reaches chapter 14 (one scroll position per chapter), but the "
                "table holds 13 chapters",
                "ChapterJson.json: record 1 (data[0]), key \"wave\": the chapter plays 3 waves, but RushEnemyJson.json "
                "holds 2",
                "ChapterJson.json: record 2 (data[1]), key \"move\": the enemies' speed multiplier must be above 0, "
                "found 0"}},
        Breach{"ChapterWhoseWavesAreEmpty",
               "RushEnemyJson",
               [](json& j) { Rec(j, 0)["enemy"] = 0; },
               {"ChapterJson.json: record 1 (data[0]), key \"wave\": the chapter's 1 waves hold no enemy, so its "
                "battle can never be won"}},
        Breach{"WavePositionWithoutEnemy",
               "EnemyJson",
               [](json& j) {
                   // The new array holds a copy of record 3, made before the old list is replaced.
                   // Keeping the boss avoids an extra line from RushBossJson, whose Boss must be
                   // an id in this table. One enemy is left for the 2 waves of the longest
                   // chapter, so wave 2 is the one without.
                   j["data"] = json::array({Rec(j, 2)});  // only the boss is left
                   j["data"][0]["perfab"] = "";
               },
               {"EnemyJson.json: wave i spawns the enemy at position i and the longest chapter plays 2 waves, but the "
                "table holds 1 enemies: wave 2 has none",
                "EnemyJson.json: record 1 (data[0]), key \"perfab\": the enemy names no template"}},
        Breach{"BossThatIsNoEnemy",
               "RushBossJson",
               [](json& j) {
                   // No enemy has id 51. The record added next uses 50, which does exist, so its
                   // Value is the one thing wrong with it.
                   Rec(j, 0)["Boss"] = 51;
                   // The spawn count starts at 1 and could never match 0.
                   j["data"].push_back({{"Value", 0}, {"Boss", 50}});
               },
               {"RushBossJson.json: record 1 (data[0]), key \"Boss\": no enemy with id 51 in EnemyJson.json",
                "RushBossJson.json: record 2 (data[1]), key \"Value\": the boss comes when the spawn count reaches "
                "Value, which starts at 1; found 0"}},
        Breach{"CommonPropTypeAndRarity",
               "CommonPropJson",
               [](json& j) {
                   // Type 1 marks a super prop; a common prop needs 2.
                   Rec(j, 0)["type"] = 1;
                   // The first value above the allowed range of 1 to 3.
                   Rec(j, 1)["rare"] = 4;
               },
               {"CommonPropJson.json: record 1 (data[0]), key \"type\": a common prop has type 2, found 1",
                "CommonPropJson.json: record 2 (data[1]), key \"rare\": rarity is 1, 2 or 3 (it picks the drop), found "
                "4"}},
        Breach{"WeaponLevelsAndOrder",
               "WeaponJson",
               [](json& j) {
                   // Changed before the insertion below moves it down by one place, so the message
                   // calls it record 3 (data[2]).
                   Rec(j, 1)["level"] = 3;
                   // With id 5 in front, the ids run 5, 1, 1, 2. Record 4 is compared with the
                   // highest id so far, 5, and not with the 1 just before it. The second row of
                   // weapon 1 gets no order line of its own, because the order is reported once
                   // per weapon.
                   j["data"].insert(j["data"].begin(), json::object({{"id", 5}, {"level", 1}}));
               },
               {"WeaponJson.json: record 2 (data[1]), key \"id\": weapons come in ascending id order, as the account "
                "lists them; 1 comes after 5",
                "WeaponJson.json: record 3 (data[2]), key \"level\": the levels of weapon 1 run 1, 2, 3 ... in order; "
                "expected 2, found 3",
                "WeaponJson.json: record 4 (data[3]), key \"id\": weapons come in ascending id order, as the account "
                "lists them; 2 comes after 5"}},
        Breach{
            "FragmentsPerSkill",
            "ItemJson",
            [](json& j) {
                // Moves one of the four fragments of skill 1 to skill 2, giving 3 and 5.
                Rec(j, 3)["skill"] = 2;
                // The record with the repeated ID still counts as a fragment: skill 2 is reported
                // with 5 items, not 4.
                Rec(j, 5)["ID"] = 1012;
            },
            {"ItemJson.json: record 6 (data[5]), key \"ID\": item ID 1012 is given twice; the first is record 3",
             "ItemJson.json: skill 1 has 3 fragment items; its four attributes are paid with one each, so it needs 4",
             "ItemJson.json: skill 2 has 5 fragment items; its four attributes are paid with one each, so it needs 4"}},
        Breach{"SkillRanksUpToTheTop",
               "SkillRankJson",
               [](json& j) {
                   // Removes the last row, rank 30, which leaves index 4 below pointing at the
                   // same record.
                   j["data"].erase(29);
                   // Rank 4 now appears twice and rank 5 is absent. The absent ranks share one
                   // line, "5, 30", while the repeated one is reported at its record.
                   Rec(j, 4)["level"] = 4;
               },
               {"SkillRankJson.json: record 5 (data[4]), key \"level\": rank 4 is given twice; the first is record 4",
                "SkillRankJson.json: the skill attributes rise to rank 30, but no row has level 5, 30"}},
        Breach{"CharacterLinesAndLevels",
               "CharUpgradeJson",
               [](json& j) {
                   // Both rows of the second attribute are renumbered, so they still belong
                   // together and the gap from 1 to 3 is reported once, at the first of them.
                   Rec(j, 2)["id"] = 3;
                   Rec(j, 3)["id"] = 3;
                   // The levels are followed under the id found, 3, even though that id is itself
                   // wrong: after level 1 the next row must have level 2.
                   Rec(j, 3)["level"] = 1;
               },
               {"CharUpgradeJson.json: record 3 (data[2]), key \"id\": attribute n is entry n of the account's levels, "
                "so the lines are numbered 1, 2, 3 ... in file order; expected 2, found 3",
                "CharUpgradeJson.json: record 4 (data[3]), key \"level\": the levels of attribute 3 run 1, 2, 3 ... in "
                "order; expected 2, found 1"}},
        Breach{"AchievementTypesAndStages",
               "ChengJiuJson",
               [](json& j) {
                   // Stage 2 of type 1 is skipped, so the record is reported with 2 expected and 3
                   // found.
                   Rec(j, 1)["rank"] = 3;
                   // 3 is a gap inside the permitted types 1, 2, 4, 5, 6 and 7, so a plain range
                   // test would miss it.
                   Rec(j, 2)["leixing"] = 3;
               },
               {"ChengJiuJson.json: record 2 (data[1]), key \"rank\": the stages of type 1 run 1, 2, 3 ... in order; "
                "expected 2, found 3",
                "ChengJiuJson.json: record 3 (data[2]), key \"leixing\": no achievement type 3 (the types are 1, 2, 4, "
                "5, 6 and 7)"}}),
    [](const testing::TestParamInfo<Breach>& info) { return std::string(info.param.name); });

TEST(TableCheck, ASkillThatReachesTheTopLevelNeedsItsSuperForm) {
    Tables tables;
    // Starting at level 10, skill 2 is one step away from level 11, where its queue ends.
    tables.Edit("SkillJson", [](json& j) { j["data"][1]["lv"] = 10; });
    // The second step takes skill 2 out of the "its only step" case seen above, so the queue can
    // empty here just by reaching the top level. Of the two steps, 1 is enough, as the message
    // says.
    tables.Edit("SkillUpJson", [](json& j) { j["data"].push_back({{"ID", 400}, {"skillid", 2}}); });
    // Removes the super prop of skill 2. Its row in SuperSkillJson stays, so one line is expected.
    tables.Edit("PropJson", [](json& j) { j["data"].erase(1); });
    std::vector<std::string> problems;
    EXPECT_EQ(tables.Run(nullptr, &problems), 1);
    EXPECT_EQ(problems,
              (std::vector<std::string>{"SkillJson.json: record 2 (data[1]), key \"ID\": skill 2 can empty its upgrade "
                                        "queue (from level 10, 1 step takes it to level 11), so a boss drops its super "
                                        "prop, but PropJson.json has no super prop with superskillid 2"}));
}

TEST(TableCheck, SoulDartCountCountsTheStepsItCanTake) {
    // The soul dart starts at level 1 with 1 dart; it can take 10 steps before
    // it reaches level 11, so only the 10 largest counts add up.
    Tables tables;
    tables.Edit("SkillUpJson", [](json& j) {
        // Skill 6 then has 12 steps, these 11 and its own, of which 10 can be taken. Just the
        // first of the new ones adds darts; the zeros fill the remaining places without changing
        // the sum.
        for (int k = 0; k < 11; ++k) j["data"].push_back({{"ID", 300 + k}, {"skillid", 6}, {"count", k == 0 ? 5 : 0}});
        j["data"][5]["count"] = 1;  // the fixture's own soul dart step: 1 + 5 + 1 = 7 darts at most
    });
    // 7 darts stay within the limit of 8, so the added steps alone cause no problem.
    EXPECT_EQ(tables.Run(), 0);
    // Works on the table as edited above: the 11 added steps are still there and just the one
    // count changes, which takes the total past 8.
    tables.Edit("SkillUpJson", [](json& j) { j["data"][5]["count"] = 3; });  // 1 + 5 + 3 = 9
    std::vector<std::string> problems;
    EXPECT_EQ(tables.Run(nullptr, &problems), 1);
    EXPECT_EQ(problems,
              (std::vector<std::string>{"SkillJson.json: record 6 (data[5]), key \"count\": the soul dart throws count "
                                        "darts along 8 directions, at most 8; with its upgrade steps it can reach 9"}));
}

}  // namespace
