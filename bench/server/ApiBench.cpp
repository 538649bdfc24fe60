// The cost of one request inside the server, without the network: the
// handler of one event loop on each storage.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "data/ConfigTables.h"
#include "engine/core/ResourceStore.h"
#include "server/AccountDatabase.h"
#include "server/Api.h"
#include "server/GameRules.h"
#include "server/Metrics.h"

namespace {

// Sets up a server's tables, rules and storage in one process and times Api::Handle on ready-made
// request lines. SharedRig keeps one Rig per storage for the whole run; each benchmark thread then
// makes its own Api and connection on it, logs in once under its own account, and repeats a single
// request. Making the Rig and logging in come before the timed loop, so neither is measured.
struct Rig {
    server::Config config;
    ConfigTables tables;
    std::unique_ptr<server::GameRules> rules;
    std::unique_ptr<server::AccountDatabase> db;
    server::Metrics metrics{64};
    std::string dir;

    explicit Rig(const std::string& kind) {
        engine::FileResourceStore store(BW_ASSETS_DIR "/tables");
        std::vector<std::string> errors;
        ConfigTables::Read(store, "", tables, errors);
        config.new_account_role.Gold = 1000000000;
        // The write is the plain level-passed report, without its time rule.
        config.verify_enabled = false;
        config.pass_min_time_share = 0;
        rules = std::make_unique<server::GameRules>(tables, config);
        // The kind and process id keep the two rigs, and benchmarks running side by side, out of
        // each other's files.
        dir = (std::filesystem::temp_directory_path() / ("bw-api-bench-" + kind + "-" + std::to_string(getpid())))
                  .string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db = server::AccountDatabase::Open(kind == "sqlite" ? "sqlite:" + dir + "/a.db" : "memory:", {});
    }
    ~Rig() { std::filesystem::remove_all(dir); }
    // Returns the query part that identifies the session, "uid=..&session=..&time=..". A reply
    // lacking one of these fields makes get throw, which stops the run before anything is timed.
    std::string Login(server::Api& api, const std::string& account) {
        auto j = nlohmann::json::parse(
            api.Handle("/vekt/login?channel=0&version=1.0&platform=PC&account=" + account + "&device=").body);
        return "uid=" + std::to_string(j["uid"].get<int>()) + "&session=" + j["session"].get<std::string>() +
               "&time=" + std::to_string(j["time"].get<int64_t>());
    }
};

// The first call builds both rigs, whichever kind is asked for; threads arriving meanwhile wait,
// as C++ initialises a static local once.
Rig& SharedRig(const std::string& kind) {
    static Rig sqlite("sqlite");
    static Rig memory("memory");
    return kind == "sqlite" ? sqlite : memory;
}

void Read(benchmark::State& state, const std::string& kind) {
    Rig& rig = SharedRig(kind);
    server::Api api(rig.db->Connect(), *rig.rules, rig.config, rig.metrics, state.thread_index());
    std::string target = "/vekt/curweapon?" + rig.Login(api, "reader" + std::to_string(state.thread_index()));
    for (auto _ : state) benchmark::DoNotOptimize(api.Handle(target));
}

void Write(benchmark::State& state, const std::string& kind) {
    Rig& rig = SharedRig(kind);
    server::Api api(rig.db->Connect(), *rig.rules, rig.config, rig.metrics, state.thread_index());
    std::string target =
        "/vekt/levelpassed?" + rig.Login(api, "writer" + std::to_string(state.thread_index())) + "&level=1";
    for (auto _ : state) benchmark::DoNotOptimize(api.Handle(target));
}

}  // namespace

// Runs with 1, 2, 4 and 8 threads. Wall time is used because CPU time would leave out waits for
// the disk or a lock.
BENCHMARK_CAPTURE(Read, sqlite, "sqlite")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(Read, memory, "memory");
BENCHMARK_CAPTURE(Write, sqlite, "sqlite")->ThreadRange(1, 4)->UseRealTime();
BENCHMARK_MAIN();
