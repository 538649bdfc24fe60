/*
 * Turns a command line into battles or a benchmark and prints what came of them. ParseSimArgs
 * fills a SimOptions, and RunSim takes it from there: it sets the log sink, loads the account,
 * checks the chapter and then either times frames or plays the runs one after another. Results go
 * to standard output, while errors, log lines and the census go to standard error, so the output
 * can be piped. Both paths start from the same account, built by LoadSimAccount.
 */
#include "sim/SimOptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>

#include "data/ConfigTables.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "sim/BattleResult.h"
#include "sim/FrameBench.h"
#include "sim/PlayBattle.h"
#include "sim/SimProfile.h"

#ifndef BW_DEFAULT_ASSETS
// Used when the build defines no path of its own. Both fallbacks are relative, so they depend on
// the working directory.
#define BW_DEFAULT_ASSETS "assets"
#endif
#ifndef BW_DEFAULT_SERVER_CONFIG
#define BW_DEFAULT_SERVER_CONFIG "config/server.json"
#endif

const char* SimUsage() {
    return "usage: bladewave-sim [--chapter N] [--seed S] [--runs K] [--profile FILE] [--player bot|idle] [--json]\n"
           "                     [--time-limit SECONDS] [--assets DIR] [--server-config FILE] [--log]\n"
           "                     [--trace FILE]\n"
           "       bladewave-sim --enemies N [--frames F] [--seed S] [--profile FILE] [--json] [--census]\n"
           "Plays battles headless and prints one line per battle and a summary; battle i plays with\n"
           "seed S + i. --player bot (the default) plays with the autoplay bot; --player idle never\n"
           "moves and takes the first card of every level-up choice. Without a profile the account is\n"
           "a new one, as the server makes it. --enemies runs the frame benchmark scene: N enemies, all ten skills at "
           "level 11\n"
           "in their super form, F frames. --trace writes each frame's state hash (positions and hit\n"
           "points), one line a frame, \"# chapter C seed S\" before each battle; the JSON line's \"hash\"\n"
           "is the end state's.\n";
}

namespace {

// Parses text as a whole number from low to high and writes out only on success. The callers pass
// a low of 0 or more, so the value is not negative when it is compared as unsigned. The stoll
// failures and the two throws below end in the same catch, which gives them one message.
template <class Int>
bool WholeNumber(const std::string& flag, const std::string& text, Int low, Int high, Int& out, std::string& error) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        // stoll stops at the first character it cannot use: "12x" gives 12 with used at 2 of 3,
        // and is refused here.
        if (used != text.size()) throw std::invalid_argument(text);
        if (v < static_cast<long long>(low) ||
            (high > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(high)))
            throw std::out_of_range(text);
        out = static_cast<Int>(v);
        return true;
    } catch (const std::exception&) {
        error = flag + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                ", not \"" + text + "\"";
        return false;
    }
}

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

// Goes through the arguments once from left to right, so a flag given twice keeps its last value.
// On failure the options read before the bad argument are already in out, and the caller should
// not use them.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the flag and moves the loop's own index past it, so the value
        // is not read as a flag next. A following "--" argument counts as a missing value:
        // "--profile --json" fails instead of opening a file named "--json".
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--json") {
            out.json = true;
        } else if (a == "--log") {
            out.log = true;
        } else if (a == "--census") {
            out.census = true;
        } else if (a == "--chapter") {
            // Parsed into a local because the option is an optional, which must stay unset unless
            // the number is good.
            int32_t n = 0;
            if (!value(v) || !WholeNumber<int32_t>(a, v, 1, 1000, n, error)) return false;
            out.chapter = n;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // stoull accepts a minus sign and wraps the result, so "-1" would become
            // 18446744073709551615 without this test.
            if (v.starts_with("-")) {
                error = "--seed needs a whole number of 0 or more, not \"" + v + "\"";
                return false;
            }
            try {
                size_t used = 0;
                out.seed = std::stoull(v, &used);
                if (used != v.size()) throw std::invalid_argument(v);
            } catch (const std::exception&) {
                error = "--seed needs a whole number of 0 or more, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--runs") {
            if (!value(v) || !WholeNumber<int32_t>(a, v, 1, 100000, out.runs, error)) return false;
        } else if (a == "--player") {
            if (!value(v)) return false;
            if (v == "bot") out.player = SimPlayer::Bot;
            else if (v == "idle") out.player = SimPlayer::Idle;
            else {
                error = "--player needs bot or idle, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--profile") {
            if (!value(out.profile)) return false;
        } else if (a == "--time-limit") {
            int32_t s = 0;
            if (!value(v) || !WholeNumber<int32_t>(a, v, 1, 1000000, s, error)) return false;
            out.timeLimit = s;
        } else if (a == "--enemies") {
            // 0 is allowed and still selects the benchmark, since RunSim asks whether the option
            // is set and not whether it is above zero.
            int32_t n = 0;
            if (!value(v) || !WholeNumber<int32_t>(a, v, 0, 1000000, n, error)) return false;
            out.enemies = n;
        } else if (a == "--frames") {
            if (!value(v) || !WholeNumber<int32_t>(a, v, 1, 100000000, out.frames, error)) return false;
        } else if (a == "--assets") {
            if (!value(out.assets)) return false;
        } else if (a == "--server-config") {
            if (!value(out.serverConfig)) return false;
        } else if (a == "--trace") {
            if (!value(out.trace)) return false;
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
    }
    return true;
}

namespace {

// Opens the benchmark scene, runs 250 frames untimed, then times o.frames single frames and prints
// their mean and percentiles. Returns 1 if the scene cannot open, otherwise 0.
int RunBench(engine::ResourceStore& store, const SimOptions& o, const SimProfile& profile) {
    FrameBench bench(store);
    FrameBench::Setup setup;
    setup.enemies = *o.enemies;
    setup.seed = o.seed;
    setup.profile = profile;
    std::string error;
    if (!bench.Open(setup, error)) {
        std::cerr << "bladewave-sim: " << error << "\n";
        return 1;
    }
    // The skills need a few seconds to have every effect out.
    for (int i = 0; i < 250; ++i) bench.Frame();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(o.frames));
    for (int32_t i = 0; i < o.frames; ++i) {
        // A steady clock does not jump when the system time is changed, so no frame gets a false
        // or negative duration.
        const auto t0 = std::chrono::steady_clock::now();
        bench.Frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double sum = 0;
    for (double m : ms) sum += m;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // Reads the sorted times at index p * size, cut to a whole number and capped at the last
    // entry: of 1000 frames, p50 is entry 500. There must be at least one frame, because size() -
    // 1 wraps on an empty list; ParseSimArgs requires 1 or more.
    auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))]; };
    char line[512];
    std::snprintf(line, sizeof line,
                  "{\"bench\":\"frame\",\"enemies\":%d,\"alive\":%zu,\"objects\":%zu,\"frames\":%d,\"mean_ms\":%.4f,"
                  "\"p50_ms\":%.4f,\"p95_ms\":%.4f,\"max_ms\":%.4f}",
                  *o.enemies, bench.Alive(), bench.Session().World().ObjectCount(), o.frames, sum / ms.size(), pct(0.5),
                  pct(0.95), sorted.back());
    if (o.census) {
        // What the frames carry: the live objects by name (digits dropped), the most first.
        std::map<std::string, size_t> count;
        // A std::function because the walk calls itself for the children, which a plain auto
        // lambda cannot do by its own name. With the digits gone, "Enemy12" and "Enemy7" are
        // counted together as "Enemy".
        std::function<void(engine::GameObject*)> walk = [&](engine::GameObject* obj) {
            std::string name = obj->Name();
            std::erase_if(name, [](char c) { return c >= '0' && c <= '9'; });
            ++count[name];
            for (engine::GameObject* child : obj->transform().Children()) walk(child);
        };
        for (engine::GameObject* root : bench.Session().World().Roots()) walk(root);
        // The count comes first in the pair so that it decides the order. Sorting through reverse
        // iterators puts the largest first, with equal counts in reverse name order, and at most
        // 25 are printed.
        std::vector<std::pair<size_t, std::string>> byCount;
        for (const auto& [name, n] : count) byCount.push_back({n, name});
        std::sort(byCount.rbegin(), byCount.rend());
        for (size_t i = 0; i < byCount.size() && i < 25; ++i)
            std::cerr << byCount[i].first << " " << byCount[i].second << "\n";
    }
    if (o.json) std::cout << line << "\n";
    else
        std::cout << "frame benchmark: " << *o.enemies << " enemies, " << o.frames << " frames, " << sum / ms.size()
                  << " ms a frame (p50 " << pct(0.5) << ", p95 " << pct(0.95) << ", max " << sorted.back() << ")\n";
    return 0;
}

// Builds the one-line text for a battle when JSON is not asked for; a star after a skill's level
// marks its super form.
std::string Readable(const BattleResult& r) {
    std::ostringstream s;
    // Fractions of a second are dropped and minutes do not roll over into hours: 125.9 seconds
    // print as 02:05 and 3661 as 61:01.
    const int secs = static_cast<int>(r.seconds);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", secs / 60, secs % 60);
    s << "chapter " << r.chapter << " seed " << r.seed << ", " << r.player << ": " << (r.won ? "win" : "loss")
      << " after " << clock << " (" << r.ended << "), " << r.kills << " kills, Lv." << r.level << ", skills";
    for (const auto& k : r.skills) s << " " << k.name << k.lv << (k.super ? "*" : "");
    s << ", " << r.frames << " frames in " << r.wallSeconds << " s";
    return s.str();
}

}  // namespace

// Builds the new account first, because a profile file may hold just some of the sections and
// needs a base under it. out and chapters are written only on success. The messages already carry
// the program's name and a final newline, so the caller prints them as they are.
int LoadSimAccount(engine::ResourceStore& store, const std::string& serverConfig, const std::string& profilePath,
                   SimProfile& out, int32_t& chapters, std::string& error) {
    ConfigTables tables;
    std::vector<std::string> errors;
    error.clear();
    if (!ConfigTables::Read(store, "tables/", tables, errors)) {
        for (const auto& e : errors) error += "bladewave-sim: " + e + "\n";
        return 1;
    }
    std::string text, why;
    if (!ReadText(serverConfig, text)) {
        error = "bladewave-sim: " + serverConfig + ": cannot be read\n";
        return 1;
    }
    SimProfile profile;
    if (!SimProfile::NewAccount(tables, text, profile, why)) {
        error = "bladewave-sim: " + serverConfig + ": " + why + "\n";
        return 1;
    }
    // The same object is both base and result. That works because the reader builds a separate
    // copy and assigns the result last, after its final use of the base.
    if (!profilePath.empty() && !SimProfile::ReadFile(profilePath, tables, profile, profile, why)) {
        error = "bladewave-sim: " + why + "\n";
        return 2;
    }
    chapters = static_cast<int32_t>(tables.ChapterJson.data.size());
    out = std::move(profile);
    return 0;
}

// The account and chapter are checked before any battle or benchmark starts, so a bad profile or
// chapter costs no playing time.
int RunSim(const SimOptions& o) {
    engine::GameResourceStore store(o.assets.empty() ? BW_DEFAULT_ASSETS : o.assets);
    // Without --log the sink swallows the lines instead of leaving the previous one in place.
    engine::LogSink previousSink =
        engine::SetLogSink(o.log ? engine::LogSink([](std::string_view line) { std::cerr << line << "\n"; })
                                 : engine::LogSink([](std::string_view) {}));
    // Puts the former sink back on whichever return leaves the function, including the error ones.
    struct Restore {
        engine::LogSink sink;
        ~Restore() { engine::SetLogSink(sink); }
    } restore{previousSink};

    const std::string serverConfig = o.serverConfig.empty() ? BW_DEFAULT_SERVER_CONFIG : o.serverConfig;
    SimProfile profile;
    int32_t chapters = 0;
    std::string error;
    if (int code = LoadSimAccount(store, serverConfig, o.profile, profile, chapters, error); code != 0) {
        std::cerr << error;
        return code;
    }
    const int32_t chapter = o.chapter.value_or(profile.role.CurChapterLv);
    // The parser lets chapters up to 1000 through without knowing the table, so the real upper
    // limit is applied here. With 20 rows, --chapter 21 ends with exit code 2.
    if (chapter < 1 || chapter > chapters) {
        std::cerr << "bladewave-sim: --chapter " << chapter << " is not in the chapter table (1 to " << chapters
                  << ")\n";
        return 2;
    }

    // The benchmark takes over before the runs are set up, so --runs, --player, --time-limit and
    // --trace have no effect on it.
    if (o.enemies) return RunBench(store, o, profile);

    const auto start = std::chrono::steady_clock::now();
    std::vector<BattleResult> results;
    PlayOptions play;
    play.timeLimit = o.timeLimit;
    play.player = o.player;
    std::ofstream trace;
    if (!o.trace.empty()) {
        // Opened before the first battle so that a path that cannot be written fails at once. An
        // existing file is emptied.
        trace.open(o.trace, std::ios::binary | std::ios::trunc);
        if (!trace) {
            std::cerr << "bladewave-sim: " << o.trace << ": cannot be written\n";
            return 1;
        }
        // The callback holds a reference to trace, which lives in this function for as long as
        // play does.
        play.onFrame = [&trace](int64_t frame, uint64_t hash) { trace << frame << ' ' << HashText(hash) << '\n'; };
    }
    // Each run gets a new setup with its own copy of the account, so nothing in the setup carries
    // over. With --seed 7 --runs 3 the seeds are 7, 8 and 9.
    for (int32_t i = 0; i < o.runs; ++i) {
        BattleSession::Setup setup;
        setup.chapter = chapter;
        setup.seed = o.seed + static_cast<uint64_t>(i);
        if (trace.is_open()) trace << "# chapter " << chapter << " seed " << setup.seed << '\n';
        setup.profile = profile;
        BattleResult r;
        // A battle that cannot be played ends the program without a summary; the lines of earlier
        // battles are already out.
        if (!PlayBattle(store, setup, play, r, error)) {
            std::cerr << "bladewave-sim: " << error << "\n";
            return 1;
        }
        // endl flushes, so a long series shows each result as soon as its battle is over.
        std::cout << (o.json ? r.ToJson() : Readable(r)) << std::endl;
        results.push_back(std::move(r));
    }
    if (trace.is_open()) {
        // Writes are buffered, so a full disk may not show until the flush. The stream keeps its
        // failed state, so this one test also catches errors from earlier frames.
        trace.flush();
        if (!trace) {
            std::cerr << "bladewave-sim: " << o.trace << ": cannot be written\n";
            return 1;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The summary is JSON even when the battle lines are in the readable form.
    std::cout << SummaryJson(results, wall) << std::endl;
    return 0;
}
