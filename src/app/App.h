#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of bladewave.
struct AppOptions {
    bool headless = false;
    bool autoplay = false;  // --autoplay: the autoplay bot plays every battle
    std::optional<std::uint64_t> seed;
    std::string script;       // --script FILE
    std::string scene;        // --scene NAME: the scene to start in (default the login)
    std::string server;       // --server URL
    std::string checkTables;  // --check-tables DIR
    std::string assets;       // --assets DIR (default the game's assets folder)
    bool devKeys = false;     // --dev-keys: the battle's developer keys answer
    // The browser build's --autoplay --chapter N [--profile NAME]: one battle
    // as bladewave-sim plays it, instead of the game (app/WebBattle.h).
    std::optional<std::int32_t> chapter;
    std::string profile;
    std::string recordOut;  // --record-out FILE: the last battle's record, for tools and tests
};

// Reads the arguments (without the program name); false with a message
// naming the bad argument.
bool ParseArgs(const std::vector<std::string>& args, AppOptions& out, std::string& error);
const char* Usage();

// Runs the game and returns the process's exit code.
int RunApp(const AppOptions& options);
