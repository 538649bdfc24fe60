/*
 * Checks how the account a simulated battle starts from is made, read from JSON and copied into
 * the game. The fixture builds `account` from the server's settings before each test, and Read and
 * ReadFile use it as the base that a profile's JSON is laid over, checking ids and levels against
 * the config tables. A good profile arrives in the output argument; a bad one returns false with
 * an error that starts with the file's name. ApplyToGameData writes to the static GameData, which
 * the fixture resets after each test.
 */
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "data/GameData.h"
#include "sim/SimProfile.h"

using simtest::SimTest;

// A new account is what the server makes: its settings' role, every line at
// its first level, the first weapon in use, every skill at the first rank.
TEST_F(SimTest, NewAccountIsTheServersNewAccount) {
    EXPECT_EQ(account.role.CurChapterLv, 1);
    EXPECT_GT(account.role.BaseHp, 0);
    ASSERT_EQ(account.attribute_levels.size(), 5u);
    for (int lv : account.attribute_levels) EXPECT_EQ(lv, 1);
    ASSERT_EQ(account.weapons.size(), 4u);
    EXPECT_TRUE(account.weapons[0].unlock && account.weapons[0].used);
    // The loop starts after the first weapon and joins the flags with "or", so a later weapon that
    // is either unlocked or in use fails the test.
    for (size_t i = 1; i < account.weapons.size(); ++i)
        EXPECT_FALSE(account.weapons[i].unlock || account.weapons[i].used);
    ASSERT_EQ(account.skills.size(), 10u);
    // The parentheses matter: vector(4, 1) is four ranks of 1, while braces would make the two
    // values 4 and 1.
    for (const auto& s : account.skills) EXPECT_EQ(s.prop, std::vector<int32_t>(4, 1)) << s.id;
    EXPECT_TRUE(account.fragments.empty());

    // The login chain's copy into GameData: the hero's values from the base values.
    account.ApplyToGameData();
    EXPECT_EQ(GameData::UserData.Hp, account.role.BaseHp);
    EXPECT_EQ(GameData::UserData.Attack, account.role.BaseAttack);
    EXPECT_FLOAT_EQ(GameData::UserData.Speed, account.role.BaseSpeed);
    EXPECT_FLOAT_EQ(GameData::UserData.Exp, static_cast<float>(account.role.BaseExp));
    EXPECT_EQ(GameData::WeaponInfoData.size(), 4u);
    EXPECT_EQ(GameData::LianTiAtributeLv, account.attribute_levels);
}

// A profile names only what differs from a new account; the weapons come
// back in id order, as the login sorts them.
TEST_F(SimTest, ProfileIsReadOverANewAccount) {
    SimProfile p;
    std::string error;
    // Only two role fields are named, weapon 1 leaves out "used", and the free-form "notes" key is
    // accepted although other unknown keys are refused.
    ASSERT_TRUE(SimProfile::Read(R"({"role": {"BaseHp": 5000, "CurChapterLv": 3},
        "weapons": [{"id": 2, "lvl": 3, "unlock": true, "used": true}, {"id": 1, "lvl": 6, "unlock": true}],
        "notes": ["anything"]})",
                                 "p.json", tables, account, p, error))
        << error;
    EXPECT_EQ(p.role.BaseHp, 5000);
    EXPECT_EQ(p.role.CurChapterLv, 3);
    EXPECT_EQ(p.role.BaseAttack, account.role.BaseAttack);  // not named: the new account's
    EXPECT_EQ(p.attribute_levels, account.attribute_levels);
    // A list that is given replaces the base list whole: the new account has four weapons, this
    // profile ends with the two it names.
    ASSERT_EQ(p.weapons.size(), 2u);
    // The text lists id 2 before id 1; after sorting, each weapon must still carry its own level,
    // so level 6 has moved to the front with id 1.
    EXPECT_EQ(p.weapons[0].id, 1);
    EXPECT_EQ(p.weapons[0].lvl, 6);
    EXPECT_EQ(p.weapons[1].id, 2);
    EXPECT_TRUE(p.weapons[1].used);
}

// The strongest account of the tables, as the balance runs use it, is a sound profile.
TEST_F(SimTest, TopProfileIsSound) {
    SimProfile p;
    std::string error;
    ASSERT_TRUE(SimProfile::ReadFile(BW_TOP_PROFILE, tables, account, p, error)) << error;
    // 20 and 6 are the last levels CharUpgradeJson and WeaponJson have rows for, the same limits
    // the error messages in the bad-profile cases quote.
    for (int lv : p.attribute_levels) EXPECT_EQ(lv, 20);
    for (const auto& w : p.weapons) EXPECT_EQ(w.lvl, 6);
}

// A bad field is a clear error: the file, the place and what is wrong.
TEST_F(SimTest, BadProfileIsAClearError) {
    // `error` is the start of the expected message, not necessarily all of it.
    struct Case {
        const char* text;
        const char* error;
    };
    // Indexes in the messages count from 0, so in [1, 1, 21, 1, 1] the bad level is
    // attribute_levels[2]. The ranges quoted, such as 1 to 15 for chapters, follow the tables'
    // rows and change with them. The text cut off after a comma is matched only up to the file
    // name, which leaves the JSON parser's own wording open.
    const Case cases[] = {
        {R"([1, 2])", "p.json: a profile is a JSON object, found an array"},
        {R"({"role": {"BaseHp": 1}, )", "p.json: "},
        {R"({"rolle": {}})", "p.json: unknown key \"rolle\""},
        {R"({"role": {"BaseHP": 900}})", "p.json: role: unknown key \"BaseHP\""},
        {R"({"role": {"BaseHp": "900"}})", "p.json: role.BaseHp: expected an integer, found the string \"900\""},
        {R"({"role": {"BaseSpeed": "fast"}})", "p.json: role.BaseSpeed: expected a number, found the string \"fast\""},
        {R"({"role": {"BaseHp": 0}})", "p.json: role.BaseHp: the hero needs hit points above 0"},
        {R"({"role": {"CurChapterLv": 16}})",
         "p.json: role.CurChapterLv: chapter 16 is not in the chapter table (1 to 15)"},
        {R"({"role": {"BaseHp": 1}, "role": {"BaseHp": 2}})", "p.json: role: the key is given twice"},
        {R"({"attribute_levels": [1, 1, 1]})",
         "p.json: attribute_levels: expected 5 levels, one per attribute line of CharUpgradeJson, found 3"},
        {R"({"attribute_levels": [1, 1, 21, 1, 1]})",
         "p.json: attribute_levels[2]: level 21 has no row in CharUpgradeJson (levels 1 to 20)"},
        {R"({"attribute_levels": [1, 1, 1.5, 1, 1]})",
         "p.json: attribute_levels[2]: expected an integer, found the number 1.5"},
        {R"({"weapons": []})", "p.json: weapons: the account needs at least one weapon"},
        {R"({"weapons": [{"id": 9, "lvl": 1}]})", "p.json: weapons[0].id: weapon 9 is not in WeaponJson"},
        {R"({"weapons": [{"id": 1, "lvl": 7}]})",
         "p.json: weapons[0].lvl: level 7 has no row in WeaponJson (levels 1 to 6)"},
        {R"({"weapons": [{"id": 1, "lvl": 1}, {"id": 1, "lvl": 2}]})",
         "p.json: weapons[1].id: weapon 1 is listed twice"},
        {R"({"weapons": [{"id": 1, "level": 1}]})", "p.json: weapons[0]: unknown key \"level\""},
        {R"({"weapons": [{"id": 1, "lvl": 1, "used": "yes"}]})",
         "p.json: weapons[0].used: expected true or false, found the string \"yes\""},
        {R"({"skills": [{"id": 1, "prop": [1, 1, 1]}]})", "p.json: skills[0].prop: expected 4 ranks, found 3"},
        {R"({"skills": [{"id": 1, "prop": [1, 31, 1, 1]}]})",
         "p.json: skills[0].prop[1]: rank 31 has no row in SkillRankJson (ranks 1 to 30)"},
        {R"({"skills": [{"id": 11, "prop": [1, 1, 1, 1]}]})",
         "p.json: skills[0].id: skill 11 has no fragments in ItemJson"},
        {R"({"fragments": [{"id": 101, "num": -1}]})", "p.json: fragments[0].num: a count cannot be negative"},
        {R"({"fragments": [{"id": 5, "num": 1}]})", "p.json: fragments[0].id: item 5 is not in ItemJson"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The output starts with 123 hit points, a value no case contains, so anything written
        // before the error shows. In the case with "role" given twice, for example, the first one
        // is valid by itself, yet its 1 must not reach `p`.
        SimProfile p = account;
        p.role.BaseHp = 123;
        std::string error;
        EXPECT_FALSE(SimProfile::Read(c.text, "p.json", tables, account, p, error));
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(p.role.BaseHp, 123);  // nothing half read
    }
}

// For a file that cannot be opened, the path itself stands in the message where the other cases
// have "p.json", and the whole text is compared.
TEST_F(SimTest, MissingProfileFileIsAnError) {
    SimProfile p;
    std::string error;
    EXPECT_FALSE(SimProfile::ReadFile("/nonexistent/profile.json", tables, account, p, error));
    EXPECT_EQ(error, "/nonexistent/profile.json: cannot be read");
}
