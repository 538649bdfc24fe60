// The battle's cost headless, no drawing at all:
//   BattleFrame/100     a frame (every-frame and physics work) with 100 enemies
//                       and all ten skills at level 11 in their super form
//   BattleFrame/10000   the same with 10,000 enemies (beyond the game's cap)
//   Chapter1Battle      a whole chapter-1 battle of a new account with the
//                       autoplay bot; "speed" is battle time over wall time
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "data/ConfigTables.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "sim/FrameBench.h"
#include "sim/PlayBattle.h"
#include "sim/SimProfile.h"

namespace {

struct Game {
    engine::GameResourceStore store{BW_BENCH_ASSETS};
    SimProfile account;
    Game() {
        engine::SetLogSink([](std::string_view) {});
        ConfigTables tables;
        std::vector<std::string> errors;
        ConfigTables::Read(store, "tables/", tables, errors);
        std::ifstream in(BW_SERVER_CONFIG, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!SimProfile::NewAccount(tables, text.str(), account, error)) throw std::runtime_error(error);
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

void BattleFrame(benchmark::State& state) {
    Game& game = TheGame();
    FrameBench bench(game.store);
    FrameBench::Setup setup;
    setup.enemies = static_cast<int32_t>(state.range(0));
    setup.profile = game.account;
    std::string error;
    if (!bench.Open(setup, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 250; ++i) bench.Frame();  // every effect out
    for (auto _ : state) bench.Frame();
    state.counters["enemies"] = static_cast<double>(bench.Alive());
}
BENCHMARK(BattleFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void Chapter1Battle(benchmark::State& state) {
    Game& game = TheGame();
    double battleSeconds = 0, wall = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        BattleSession::Setup setup;
        setup.chapter = 1;
        setup.seed = seed++;
        setup.profile = game.account;
        BattleResult r;
        std::string error;
        if (!PlayBattle(game.store, setup, PlayOptions{}, r, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        battleSeconds += r.seconds;
        wall += r.wallSeconds;
    }
    state.counters["speed"] = wall > 0 ? battleSeconds / wall : 0;
}
BENCHMARK(Chapter1Battle)->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace
