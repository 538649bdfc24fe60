/*
 * Checks how settings turn into a Config, without starting a server. LoadConfig reads the
 * committed file, ParseConfig takes the JSON as text and throws when something is wrong with it.
 * The tests cover the committed values, their agreement with the role suggested beside the table
 * generator, the wording of errors, the defaults, and the limit on server loops.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/Config.h"
#include "server/RoleFields.h"
#include "server/Setup.h"

using server::Config;

TEST(ConfigTest, TheCommittedSettingsLoad) {
    Config c = server::LoadConfig(BW_ROOT_DIR "/config/server.json");
    EXPECT_EQ(c.listen, "127.0.0.1:8640");
    EXPECT_EQ(c.db, "sqlite:var/accounts.db");
    EXPECT_GT(c.session_lifetime_seconds, 0);
    EXPECT_EQ(c.new_account_role.CurChapterLv, 1);
    // The rewards need only be above zero, so tuning them does not break this test.
    EXPECT_GT(c.highest_chapter.LingShi, 0);
    EXPECT_GT(c.highest_chapter.Gold_per_chapter, 0);
    EXPECT_GT(c.highest_chapter.LingHun_per_chapter, 0);
    EXPECT_GT(c.earlier_chapter.LingShi, 0);
    EXPECT_TRUE(c.verify_enabled);
    EXPECT_EQ(c.pass_min_time_share, 1.0);
}

// The new-account role suggested next to the table generator is the one the server uses.
TEST(ConfigTest, NewAccountRoleMatchesTheTablesSuggestion) {
    std::ifstream in(BW_ROOT_DIR "/tools/tables/new_account.json");
    if (!in) GTEST_SKIP() << "tools/tables/new_account.json is not there";
    nlohmann::json suggested = nlohmann::json::parse(in);
    Config c = server::LoadConfig(BW_ROOT_DIR "/config/server.json");
    for (const auto& f : server::RoleFields()) {
        // A name missing from the suggestion gives null here, and get() then throws, so a missing
        // field fails the test.
        const auto& v = suggested["role"][std::string(f.name)];
        // Each entry points to a Config member through either `integer` or `real`; a null
        // `integer` means the field is a float.
        if (f.integer) EXPECT_EQ(c.new_account_role.*(f.integer), v.get<int32_t>()) << f.name;
        else EXPECT_FLOAT_EQ(c.new_account_role.*(f.real), v.get<float>()) << f.name;
    }
}

TEST(ConfigTest, MistakesAreNamed) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // The message must hold the dotted path of the setting. Unknown keys are refused, not ignored,
    // and types are not converted: "1" is no number, and 1 is no boolean.
    const Case cases[] = {
        {R"({"listn": "x"})", "root.listn"},
        {R"({"session": {"lifetime_seconds": 0}})", "session.lifetime_seconds"},
        {R"({"session": {"lifetime_seconds": "1"}})", "session.lifetime_seconds"},
        {R"({"new_account": {"role": {"Gld": 5}}})", "new_account.role.Gld"},
        {R"({"new_account": {"role": {"Gold": -5}}})", "new_account.role.Gold"},
        {R"({"rewards": {"earlier_chapter": {"LingShi": 1.5}}})", "rewards.earlier_chapter.LingShi"},
        // The client names no chapter for an earlier one, so nothing can grow with it.
        {R"({"rewards": {"earlier_chapter": {"Gold_per_chapter": 5}}})", "rewards.earlier_chapter.Gold_per_chapter"},
        {R"({"rewards": {"first_clear": {}}})", "rewards.first_clear"},
        {R"({"storage": {"sqlite_synchronous": "OFF"}})", "storage.sqlite_synchronous"},
        // Each request of an account's group is a savepoint; PostgreSQL keeps 64 per transaction at hand.
        {R"({"storage": {"account_group_max": 65}})", "storage.account_group_max"},
        {R"({"limits": {"max_request_bytes": 10}})", "limits.max_request_bytes"},
        {R"({"verify": {"enabled": 1}})", "verify.enabled"},
        {R"({"verify": {"pass_min_time_share": 1.5}})", "verify.pass_min_time_share"},
        {R"({"verify": {"max_record_bytes": 10}})", "verify.max_record_bytes"},
        {"{", "not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            // Must throw std::runtime_error: the JSON library's own exceptions do not derive from
            // it, so one that slipped through for "{" would fail the test.
            server::ParseConfig(c.json);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    // An empty object is valid, since settings left out take their defaults.
    Config defaults = server::ParseConfig("{}");
    EXPECT_EQ(defaults.listen, "127.0.0.1:8640");
    EXPECT_EQ(defaults.weapon_infusion_souls, 0);
    EXPECT_EQ(defaults.max_chapter, 0);
}

TEST(ConfigTest, TheServerRunsAtMostOneLoopPerUsableCore) {
    const int cores = server::UsableCores();
    Config c;
    EXPECT_EQ(server::LoopsOf(c), cores) << "unset: one per core";
    c.threads = 1;
    EXPECT_EQ(server::LoopsOf(c), 1);
    // More than the cores is cut down, not refused: with 4 cores, 11 becomes 4.
    c.threads = cores + 7;
    EXPECT_EQ(server::LoopsOf(c), cores);
}
