// A ticket's start state is the account as the verifier's battle reads it:
// the server writes it, the simulator's profile reader takes it back
// unchanged. And the plain report's time rule leaves the bot's real win in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/ConfigTables.h"
#include "data/GameData.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "server/GameRules.h"
#include "server/JsonWriter.h"
#include "server/MemoryStore.h"
#include "sim/PlayBattle.h"
#include "sim/SimProfile.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A profile in the start state's own form, to compare the two as text.
std::string ProfileJson(const SimProfile& p) {
    server::JsonWriter w;
    w.Key("role").Record(p.role);
    w.Key("attribute_levels").BeginArray();
    for (int32_t level : p.attribute_levels) w.Int(level);
    w.EndArray();
    w.Key("weapons").List(p.weapons).Key("skills").List(p.skills).Key("fragments").List(p.fragments);
    return "{" + w.Members() + "}";
}

class StartStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ = std::make_unique<engine::GameResourceStore>(BW_ASSETS_DIR);
        previous_sink_ = engine::SetLogSink([](std::string_view) {});
        std::vector<std::string> errors;
        ASSERT_TRUE(ConfigTables::Read(*resources_, "tables/", tables_, errors)) << errors.front();
        config_text_ = ReadFile(BW_ROOT_DIR "/config/server.json");
        std::string error;
        ASSERT_TRUE(SimProfile::NewAccount(tables_, config_text_, new_account_, error)) << error;
    }
    void TearDown() override {
        engine::SetLogSink(previous_sink_);
        GameData::Reset();
    }
    // A new account on the server with these settings, changed by `play`; its start state.
    std::string StartStateAfter(
        const server::Config& config,
        const std::function<void(const server::GameRules&, server::AccountTx&, int32_t)>& play) {
        server::GameRules rules(tables_, config);
        server::MemoryStore db;
        auto store = db.Connect();
        std::string state;
        store->Run(server::AccountStore::Mode::Write, [&](server::AccountTx& tx) {
            int32_t uid = rules.CreateAccount(tx, "device", "PC", 0).value();
            play(rules, tx, uid);
            state = rules.StartState(tx, uid);
            return true;
        });
        return state;
    }
    // The start state read as the verifier reads it: over a new account.
    SimProfile ReadBack(const std::string& state) {
        SimProfile out;
        std::string error;
        EXPECT_TRUE(SimProfile::Read(state, "ticket", tables_, new_account_, out, error)) << error << "\n" << state;
        return out;
    }

    std::unique_ptr<engine::GameResourceStore> resources_;
    engine::ResourceStore* previous_store_ = nullptr;
    engine::LogSink previous_sink_;
    ConfigTables tables_;
    std::string config_text_;
    SimProfile new_account_;
};

}  // namespace

TEST_F(StartStateTest, ANewAccountStartsAsTheSimulatorsNewAccount) {
    std::string state = StartStateAfter(server::ParseConfig(config_text_), [](auto&, auto&, int32_t) {});
    EXPECT_EQ(ProfileJson(ReadBack(state)), state);
    EXPECT_EQ(ProfileJson(new_account_), state);
}

TEST_F(StartStateTest, AnUpgradedAccountReadsBackAsTheServerHoldsIt) {
    server::Config config = server::ParseConfig(config_text_);
    config.new_account_role.Gold = 1000000;
    config.new_account_role.LingHun = 1000000;
    config.new_account_fragments = 100;
    const int32_t attribute = tables_.CharUpgradeJson.data[0]->id;
    const int32_t weapon = tables_.WeaponJson.data[0]->id;
    const int32_t fragment = tables_.ItemJson.data[0]->ID;
    std::string state =
        StartStateAfter(config, [&](const server::GameRules& rules, server::AccountTx& tx, int32_t uid) {
            for (int i = 0; i < 3; ++i) ASSERT_EQ(rules.UpgradeAttribute(tx, uid, attribute).refusal, "");
            // To its last level, which unlocks the next weapon.
            for (int i = 0; i < 100 && rules.UpgradeWeapon(tx, uid, weapon).refusal.empty(); ++i) {}
            for (int i = 0; i < 2; ++i) ASSERT_EQ(rules.UpgradeSkill(tx, uid, fragment).refusal, "");
            ASSERT_EQ(rules.PassLevel(tx, uid, 2).refusal, "");
        });
    SimProfile read = ReadBack(state);
    EXPECT_EQ(ProfileJson(read), state);
    EXPECT_NE(ProfileJson(new_account_), state);
    EXPECT_EQ(read.role.CurChapterLv, 2);
    EXPECT_EQ(read.attribute_levels[0], new_account_.attribute_levels[0] + 3);
    EXPECT_GT(read.weapons[0].lvl, 1);
    EXPECT_TRUE(read.weapons[1].unlock);
    EXPECT_FALSE(read.fragments.empty());
}

// The time rule must let every real win through: the bot's chapter-1 win
// takes no less battle time than the shortest battle the tables allow.
TEST_F(StartStateTest, TheBotsChapterOneWinTakesNoLessThanTheShortestBattle) {
    server::GameRules rules(tables_, server::ParseConfig(config_text_));
    BattleSession::Setup setup;
    setup.chapter = 1;
    setup.seed = 1;
    setup.profile = new_account_;
    BattleResult result;
    std::string error;
    ASSERT_TRUE(PlayBattle(*resources_, setup, PlayOptions{}, result, error)) << error;
    ASSERT_TRUE(result.won) << result.ended;
    EXPECT_GE(result.seconds, rules.ShortestBattleSeconds(1));
    // Not a bound that lets anything through: most of the battle.
    EXPECT_GT(rules.ShortestBattleSeconds(1), 0.8 * result.seconds);
}
