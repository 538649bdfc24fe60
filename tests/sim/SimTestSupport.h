#pragma once
// Shared by the simulator's tests: the game's assets as the resource store,
// the tables, a new account, and small fixture battles.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/ConfigTables.h"
#include "data/GameData.h"
#include "data/RushEnemy.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "sim/SimProfile.h"

namespace simtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<engine::GameResourceStore>(BW_TEST_ASSETS);
        previousSink = engine::SetLogSink([](std::string_view) {});
        std::vector<std::string> errors;
        ASSERT_TRUE(ConfigTables::Read(*store, "tables/", tables, errors)) << errors.front();
        std::string error;
        ASSERT_TRUE(SimProfile::NewAccount(tables, ReadFile(BW_SERVER_CONFIG), account, error)) << error;
    }
    void TearDown() override {
        engine::SetLogSink(previousSink);
        GameData::Reset();
    }

    std::unique_ptr<engine::GameResourceStore> store;
    engine::LogSink previousSink;
    ConfigTables tables;
    SimProfile account;
};

// The battle's waves replaced by one wave of `count` enemies of the first
// kind, with these values; no boss comes.
inline void OneWave(int count, int hp, int attack, float move, float rushspeed = 0.5f, float attackspeed = 1.2f) {
    GameData::WaveCount.clear();
    auto wave = std::make_shared<RushEnemy>();
    wave->wave = 1;
    wave->enemy = count;
    wave->rushspeed = rushspeed;
    GameData::WaveCount.push_back(wave);
    GameData::RushBoss.clear();
    auto kind = std::make_shared<Enemy>(*GameData::AllEnemy.front());
    kind->hp = hp;
    kind->attack = attack;
    kind->move = move;
    kind->attackspeed = attackspeed;
    GameData::AllEnemy.front() = kind;
}

}  // namespace simtest
