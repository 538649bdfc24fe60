#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/PlayBattle.h"
#include "sim/SimProfile.h"

namespace engine {
class ResourceStore;
}

// The command line of bladewave-sim.
struct SimOptions {
    std::optional<int32_t> chapter;  // default: the profile's current chapter
    uint64_t seed = 1;               // battle i of the runs plays with seed + i
    int32_t runs = 1;
    std::string profile;  // default: a new account
    bool json = false;
    SimPlayer player = SimPlayer::Bot;  // --player bot|idle
    double timeLimit = 3600;            // battle seconds before a battle counts as lost
    // The frame benchmark scene.
    std::optional<int32_t> enemies;
    int32_t frames = 1000;
    std::string assets;        // default: the game's assets folder
    std::string serverConfig;  // the server settings with the new-account values
    bool log = false;          // the game's log lines to standard error
    bool census = false;       // after the benchmark frames: live objects by name, to standard error
    std::string trace;         // --trace FILE: each frame's state hash, one line a frame
};

// Reads the arguments (without the program name); false with a message
// naming the bad argument.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions& out, std::string& error);
const char* SimUsage();

// The account the battles start from: a new one as the server settings
// make it, with the profile file (when given) laid over it; `chapters` is
// the chapter table's length. Returns 0, or the exit code with a message:
// 1 the game's files, 2 the profile.
int LoadSimAccount(engine::ResourceStore& store, const std::string& serverConfig, const std::string& profilePath,
                   SimProfile& out, int32_t& chapters, std::string& error);

// Runs the program and returns its exit code: 0 done, 1 a failure of the
// game's files, 2 a bad command line or profile.
int RunSim(const SimOptions& options);
