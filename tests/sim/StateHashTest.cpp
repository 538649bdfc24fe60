// The battle's state hash and the per-frame trace: one bit of a position or
// one hit point shows; the kept objects of the game's start-up do not; the
// trace counts every frame and ends in the result's hash; the command line
// writes it. A battle with a window's work each frame (input, layout, the
// draw list: the browser's page) gives the same trace as one without.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "SimTestSupport.h"
#include "battle/EnemyController.h"
#include "battle/PlayerController.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "sim/PlayBattle.h"
#include "sim/SimOptions.h"
#include "sim/StateHash.h"

using simtest::OneWave;
using simtest::SimTest;

namespace {

TEST(StateHash, EveryPositionBitAndHitPointShows) {
    engine::World world;
    engine::GameObject* hero = world.CreateObject("Player");
    auto* player = hero->AddComponent<PlayerController>();
    engine::GameObject* enemy = world.CreateObject("Enemy");
    auto* foe = enemy->AddComponent<EnemyController>();
    engine::GameObject* arm = world.CreateObject("Arm", enemy);
    arm->transform().SetLocalPosition({1, 2, 0});
    const uint64_t start = BattleStateHash(world);
    EXPECT_EQ(BattleStateHash(world), start);

    const auto changed = [&](auto change, auto undo) {
        change();
        const uint64_t h = BattleStateHash(world);
        undo();
        EXPECT_EQ(BattleStateHash(world), start);
        return h != start;
    };
    EXPECT_TRUE(changed(
        [&] {
            arm->transform().SetLocalPosition({std::nextafter(1.0f, 2.0f), 2, 0});
        },
        [&] {
            arm->transform().SetLocalPosition({1, 2, 0});
        }));
    EXPECT_TRUE(changed([&] { arm->SetActive(false); }, [&] { arm->SetActive(true); }));
    EXPECT_TRUE(changed([&] { foe->Hp -= 1; }, [&] { foe->Hp += 1; }));
    const int32_t hp = player->Hp();
    EXPECT_TRUE(changed([&] { player->SetHp(hp - 1); }, [&] { player->SetHp(hp); }));
    // The same position reached by another parent is another state.
    EXPECT_TRUE(
        changed([&] { arm->transform().SetParent(hero, false); }, [&] { arm->transform().SetParent(enemy, false); }));
    // What the game's start-up keeps through scenes is not the battle's.
    engine::GameObject* kept = world.CreateObject("ServerManager");
    world.DontDestroyOnLoad(kept);
    EXPECT_EQ(BattleStateHash(world), start);
    // The screen's widgets are not the battle's: a window lays them out, a
    // headless battle does not, and after a win they show the server's answer.
    engine::GameObject* panel = world.CreateObject("Panel");
    panel->AddComponent<engine::RectTransform>();
    EXPECT_EQ(BattleStateHash(world), start);
    panel->transform().SetLocalPosition({100, 200, 0});
    panel->SetActive(false);
    EXPECT_EQ(BattleStateHash(world), start);
}

class TraceTest : public SimTest {
protected:
    BattleSession::Setup ShortBattle(uint64_t seed) {
        BattleSession::Setup setup;
        setup.seed = seed;
        setup.profile = account;
        setup.afterChapterStart = [] { OneWave(6, 40, 1, 100); };
        return setup;
    }
    std::vector<std::pair<int64_t, uint64_t>> Trace(uint64_t seed, BattleResult& r) {
        std::vector<std::pair<int64_t, uint64_t>> trace;
        PlayOptions options;
        options.timeLimit = 120;
        options.onFrame = [&trace](int64_t frame, uint64_t hash) { trace.push_back({frame, hash}); };
        std::string error;
        EXPECT_TRUE(PlayBattle(*store, ShortBattle(seed), options, r, error)) << error;
        return trace;
    }
};

TEST_F(TraceTest, EveryFrameIsTracedAndTheLastIsTheResultsHash) {
    BattleResult a, b, c;
    const auto ta = Trace(5, a), tb = Trace(5, b), tc = Trace(6, c);
    ASSERT_TRUE(a.won) << a.ToJson();
    ASSERT_EQ(static_cast<int64_t>(ta.size()), a.frames + 1);  // frame 0 is the opened scene
    for (size_t i = 0; i < ta.size(); ++i) ASSERT_EQ(ta[i].first, static_cast<int64_t>(i));
    EXPECT_EQ(ta.back().second, a.hash);
    EXPECT_NE(ta.front().second, ta.back().second);
    EXPECT_EQ(ta, tb);  // the same seed: the same state, frame by frame
    EXPECT_NE(ta, tc);
    EXPECT_NE(a.ToJson().find("\"hash\":\"" + HashText(a.hash) + "\""), std::string::npos) << a.ToJson();
    EXPECT_EQ(HashText(0x00ab), "00000000000000ab");
}

// The page in the browser lays the UI out every frame and the simulator
// does not: the battle and its trace are the same.
TEST_F(TraceTest, AWindowsWorkEachFrameLeavesTheTraceAlone) {
    BattleResult plain;
    const auto without = Trace(5, plain);
    std::vector<std::pair<int64_t, uint64_t>> with;
    PlayOptions options;
    options.timeLimit = 120;
    options.onFrame = [&with](int64_t frame, uint64_t hash) { with.push_back({frame, hash}); };
    BattlePlay play(*store, options);
    std::string error;
    ASSERT_TRUE(play.Open(ShortBattle(5), error)) << error;
    std::unique_ptr<engine::HeadlessBackend> backend = engine::HeadlessBackend::Create(&error);
    ASSERT_TRUE(backend) << error;
    backend->SetPresenting(false);
    backend->Attach(play.Session().World());
    while (play.Step()) {}
    backend->Detach();
    EXPECT_EQ(play.Result().ToJson().substr(0, 200), plain.ToJson().substr(0, 200));
    EXPECT_EQ(with, without);
}

TEST_F(TraceTest, TheCommandLineWritesTheTrace) {
    const std::string file = (std::filesystem::temp_directory_path() / "bw-trace-test.txt").string();
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimArgs({"--chapter", "1", "--seed", "3", "--runs", "2", "--json", "--trace", file, "--assets",
                              BW_TEST_ASSETS, "--server-config", BW_SERVER_CONFIG},
                             o, error))
        << error;
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunSim(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string trace = simtest::ReadFile(file);
    std::remove(file.c_str());
    // Two battles, each under its heading, frames from 0; the JSON lines end in their hashes.
    const size_t second = trace.find("# chapter 1 seed 4\n");
    ASSERT_EQ(trace.rfind("# chapter 1 seed 3\n0 ", 0), 0u) << trace.substr(0, 80);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(trace.compare(second + 19, 2, "0 "), 0);
    const size_t firstEnd = trace.rfind('\n', second - 1);
    const std::string lastOfFirst =
        trace.substr(trace.rfind('\n', firstEnd - 1) + 1, firstEnd - trace.rfind('\n', firstEnd - 1) - 1);
    const std::string hash = lastOfFirst.substr(lastOfFirst.find(' ') + 1);
    EXPECT_EQ(hash.size(), 16u);
    EXPECT_NE(out.find("\"seed\":3,"), std::string::npos);
    EXPECT_NE(out.find("\"hash\":\"" + hash + "\""), std::string::npos) << lastOfFirst << "\n" << out.substr(0, 300);

    SimOptions bad;
    ASSERT_TRUE(ParseSimArgs(
        {"--trace", "/nonexistent-dir/trace.txt", "--assets", BW_TEST_ASSETS, "--server-config", BW_SERVER_CONFIG}, bad,
        error));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(bad), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be written"), std::string::npos);
    EXPECT_FALSE(ParseSimArgs({"--trace"}, bad, error));
    EXPECT_EQ(error, "--trace needs a value");
}

}  // namespace
