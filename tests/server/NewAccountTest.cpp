// A new account on the game's own tables and settings is what the tables'
// author suggests (tools/tables/new_account.json).
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "data/ConfigTables.h"
#include "engine/core/ResourceStore.h"
#include "server/Api.h"
#include "server/MemoryStore.h"

// Runs the server's Api inside the test, over the shipped tables, the shipped settings and a
// memory store, and compares a first login with the suggested new account. The login comes first
// because its reply holds both the role values and the credentials for the three reads that
// follow. Attribute levels, weapons, skills and fragments must match exactly.
TEST(NewAccountTest, TheGamesTablesAndSettingsGiveTheSuggestedNewAccount) {
    std::ifstream in(BW_ROOT_DIR "/tools/tables/new_account.json");
    if (!in) GTEST_SKIP() << "tools/tables/new_account.json is not there";
    nlohmann::json suggested = nlohmann::json::parse(in);

    engine::FileResourceStore store(BW_ASSETS_DIR "/tables");
    ConfigTables tables;
    std::vector<std::string> errors;
    ASSERT_TRUE(ConfigTables::Read(store, "", tables, errors)) << errors.front();
    server::Config config = server::LoadConfig(BW_ROOT_DIR "/config/server.json");
    server::GameRules rules(tables, config);
    server::MemoryStore db;
    server::Metrics metrics(1);
    server::Api api(db.Connect(), rules, config, metrics, 0);

    auto login =
        nlohmann::json::parse(api.Handle("/vekt/login?channel=0&version=1.0&platform=PC&account=new&device=").body);
    ASSERT_EQ(login["success"], true);
    // Walks the suggested keys only, so the reply may carry more. Floats are compared with a small
    // tolerance, because they pass through decimal text and single precision; other values must be
    // equal.
    for (auto& [key, value] : suggested["role"].items()) {
        if (value.is_number_float()) EXPECT_FLOAT_EQ(login["role_data"][key].get<float>(), value.get<float>()) << key;
        else EXPECT_EQ(login["role_data"][key], value) << key;
    }
    // The same three credentials serve every later read, as nothing logs in again and replaces the
    // session.
    std::string cred = "uid=" + std::to_string(login["uid"].get<int>()) +
                       "&session=" + login["session"].get<std::string>() +
                       "&time=" + std::to_string(login["time"].get<int64_t>());
    auto levels = nlohmann::json::parse(api.Handle("/vekt/curliantixiuling?" + cred).body);
    EXPECT_EQ(levels["data"], suggested["attribute_levels"]);
    auto weapons = nlohmann::json::parse(api.Handle("/vekt/curweapon?" + cred).body);
    EXPECT_EQ(weapons["data"], suggested["weapons"]);
    auto skills = nlohmann::json::parse(api.Handle("/vekt/curskill?" + cred).body);
    EXPECT_EQ(skills["skill"], suggested["skills"]);
    EXPECT_EQ(skills["fragments"], suggested["fragments"]);
}
