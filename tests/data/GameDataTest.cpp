/*
 * Covers the global game state and the client configuration that feeds part of it. GameData is a
 * set of static fields shared by the whole process, so the tests call Reset before relying on a
 * value and again after leaving one behind. ClientConfig works in two steps: Parse or Load fills a
 * config object, and Apply then copies the advert placements into GameData. A failed Parse reports
 * the key at fault and does not alter the object.
 */
#include <gtest/gtest.h>

#include "data/ClientConfig.h"
#include "data/GameData.h"

namespace {

TEST(GameData, FreshStartValues) {
    GameData::Reset();
    EXPECT_EQ(GameData::CurExpLv, 1);
    EXPECT_EQ(GameData::TempChapterLv, 1);
    EXPECT_TRUE(GameData::IsOpenYinYue);
    EXPECT_TRUE(GameData::IsOpenYinXiao);
    EXPECT_FALSE(GameData::isFight);
    EXPECT_EQ(GameData::EeachExp, 100.0f);
    EXPECT_EQ(GameData::SuperSkillFullLv, 11);
    EXPECT_EQ(GameData::AttributeTotleLv, 30);
    // Fatal on purpose: the lines below index the list, which would be out of bounds if it were
    // shorter.
    ASSERT_EQ(GameData::ChapterPos.size(), 15u);
    EXPECT_EQ(GameData::ChapterPos[1], 1.0f);
    EXPECT_EQ(GameData::ChapterPos[9], 0.27f);
    EXPECT_EQ(GameData::CangQiong, (std::vector<int32_t>{65, 90, 98, 100}));
    EXPECT_EQ(GameData::XingChen, (std::vector<int32_t>{40, 68, 88, 100}));
    EXPECT_EQ(GameData::FreeChouKa, (std::vector<int32_t>{75, 95, 100, 0}));
    EXPECT_TRUE(GameData::UserData.HaveSkill.empty());
    EXPECT_EQ(GameData::UserData.Hp, 0);
    EXPECT_EQ(GameData::UserLoginData.uid, 0);
    EXPECT_TRUE(GameData::AllSkill.empty());
    EXPECT_TRUE(GameData::SkillExpLv.empty());
    EXPECT_TRUE(GameData::isHaveSprop.empty());
    EXPECT_TRUE(GameData::HaveProp.empty());
    EXPECT_TRUE(GameData::WeaponInfoData.empty());
}

TEST(GameData, ResetUndoesARun) {
    // Starts from known values, whatever an earlier test in the same process left in the static
    // fields.
    GameData::Reset();
    GameData::CurExpLv = 7;
    GameData::IsOpenYinYue = false;
    // Makes the list 16 long. Reset has to replace it rather than append, so the size must come
    // back as 15.
    GameData::ChapterPos.push_back(2);
    GameData::KillEnemyCount = 12;
    GameData::AllSkill.push_back(std::make_shared<Skill>());
    GameData::isHaveSprop.Add(1, true);
    GameData::HaveProp.push_back(std::make_shared<SuperProp>());
    // A change deep inside a nested record, to show that Reset reaches further than the top-level
    // fields.
    GameData::UserLoginData.role_data.Gold = 5;
    GameData::Reset();
    EXPECT_EQ(GameData::CurExpLv, 1);
    EXPECT_TRUE(GameData::IsOpenYinYue);
    EXPECT_EQ(GameData::ChapterPos.size(), 15u);
    EXPECT_EQ(GameData::KillEnemyCount, 0);
    EXPECT_TRUE(GameData::AllSkill.empty());
    EXPECT_TRUE(GameData::isHaveSprop.empty());
    EXPECT_TRUE(GameData::HaveProp.empty());
    EXPECT_EQ(GameData::UserLoginData.role_data.Gold, 0);
}

TEST(GameData, TheBackpackHoldsBothPropKinds) {
    GameData::Reset();
    auto super = std::make_shared<SuperProp>();
    super->type = 1;
    auto common = std::make_shared<CommonProp>();
    common->type = 2;
    // The list stores shared pointers to a common base of both prop classes, so the concrete kind
    // has to be asked for with a dynamic cast.
    GameData::HaveProp.push_back(super);
    GameData::HaveProp.push_back(common);
    EXPECT_EQ(std::dynamic_pointer_cast<SuperProp>(GameData::HaveProp[0]), super);
    EXPECT_EQ(std::dynamic_pointer_cast<CommonProp>(GameData::HaveProp[1]), common);
    // The cast gives null for the other kind, which lets callers tell the two apart without
    // consulting type.
    EXPECT_EQ(std::dynamic_pointer_cast<SuperProp>(GameData::HaveProp[1]), nullptr);
    EXPECT_EQ(GameData::HaveProp[1]->type, 2);
    GameData::Reset();
}

TEST(ClientConfig, AdvertPlacementsAndOtherKeys) {
    ClientConfig config;
    std::string error;
    // The key "future" is unknown to the config and is accepted, so a file with extra keys still
    // loads.
    ASSERT_TRUE(ClientConfig::Parse(R"({"server":"http://example.test:9000","http_timeout_seconds":2.5,
        "adverts":{"FreshSkill":"f","AllSkillIn":"a","Rebirth":"r","QiuYuan":"q","AddLingShi":"l"},"future":1})",
                                    config, error))
        << error;
    EXPECT_EQ(config.server, "http://example.test:9000/");  // the base URL ends with "/"
    EXPECT_EQ(config.http_timeout_seconds, 2.5);
    EXPECT_EQ(config.font, ClientConfig{}.font);  // absent: kept
    // Reset after Parse and before Apply, so the placements checked below can only have come from
    // Apply.
    GameData::Reset();
    config.Apply();
    EXPECT_EQ(GameData::FreshSkill, "f");
    EXPECT_EQ(GameData::AllSkillIn, "a");
    EXPECT_EQ(GameData::Rebirth, "r");
    EXPECT_EQ(GameData::QiuYuan, "q");
    EXPECT_EQ(GameData::AddLingShi, "l");
    GameData::Reset();
}

TEST(ClientConfig, ErrorsNameTheKeyAndChangeNothing) {
    // In "nope" the parser takes the n as the start of null and stops at the o, hence column 2 and
    // the last read 'no'. A timeout of 0 has the right type but is refused by range, and so is an
    // empty server.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"adverts":{"Rebirth":5}})", "adverts.Rebirth: expected a string, found the number 5"},
        {R"({"http_timeout_seconds":0})",
         "http_timeout_seconds: expected a number of seconds above 0, found the number 0"},
        {R"({"server":""})", "server: expected the server's base URL, found an empty string"},
        {R"({"adverts":[]})", "adverts: expected an object, found an array"},
        {"nope",
         "not valid JSON: at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'"},
    };
    for (const auto& [text, expected] : cases) {
        ClientConfig config;
        std::string error;
        EXPECT_FALSE(ClientConfig::Parse(text, config, error)) << text;
        EXPECT_EQ(error, expected) << text;
        // Rebirth must still equal the default of a fresh config, also in the case that supplies a
        // bad value for it.
        EXPECT_EQ(config.Rebirth, ClientConfig{}.Rebirth);
    }
}

TEST(ClientConfig, TheShippedFileReadsAndAMissingFileGivesTheDefaults) {
    ClientConfig config;
    std::string error;
    ASSERT_TRUE(ClientConfig::Load(BW_CLIENT_CONFIG, config, error)) << error;
    EXPECT_FALSE(config.server.empty());
    EXPECT_FALSE(config.AddLingShi.empty());
    ClientConfig none;
    // A file that does not exist counts as success and leaves the built-in defaults; it is not an
    // error.
    ASSERT_TRUE(ClientConfig::Load("/nonexistent/client.json", none, error));
    EXPECT_EQ(none.server, "http://127.0.0.1:8640/");
}

}  // namespace
