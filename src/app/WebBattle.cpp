#include "app/WebBattle.h"

#include "app/WebState.h"

#include <emscripten/emscripten.h>

#include <chrono>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Backend.h"
#include "sim/BattleResult.h"
#include "sim/PlayBattle.h"
#include "sim/SimOptions.h"

namespace {

// What the packed build holds for the battle: the server's new-account
// settings alone (web/CMakeLists.txt) and the simulator's profiles.
constexpr const char* kNewAccount = "/config/new-account.json";
constexpr const char* kProfiles = "/profiles/";

struct WebBattle {
    std::unique_ptr<BattlePlay> play;
    engine::Backend* backend = nullptr;
    std::string trace;   // "frame hash" lines, as bladewave-sim --trace writes them
    std::string result;  // the result's JSON line once the battle is over
};
WebBattle& Battle() {
    static WebBattle b;
    return b;
}

// As many frames as fit in 40 ms of an animation frame (the picture at
// some 20 a second: the bot plays far faster than it is watched); only the
// last is drawn.
void BattleFrame(void*) {
    WebBattle& b = Battle();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        const bool last = Clock::now() - start >= std::chrono::milliseconds(40);
        b.backend->SetPresenting(last);
        if (!b.play->Step()) {
            b.result = b.play->Result().ToJson();
            engine::Log("autoplay battle: " + b.result);
            b.backend->SetPresenting(true);
            emscripten_cancel_main_loop();
            return;
        }
        if (last) return;
    }
}

}  // namespace

bool StartWebBattle(engine::ResourceStore& store, engine::Backend& backend, int32_t chapter, uint64_t seed,
                    const std::string& profile, std::string& error) {
    for (char c : profile)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
            error = "the profile name \"" + profile + "\" is not a plain name";
            return false;
        }
    SimProfile account;
    int32_t chapters = 0;
    if (LoadSimAccount(store, kNewAccount, profile.empty() ? "" : kProfiles + profile + ".json", account, chapters,
                       error) != 0)
        return false;
    if (chapter < 1 || chapter > chapters) {
        error = "chapter " + std::to_string(chapter) + " is not in the chapter table (1 to " +
                std::to_string(chapters) + ")";
        return false;
    }
    WebBattle& b = Battle();
    PlayOptions options;  // bladewave-sim's: its frame time, time limit and bot
    options.onFrame = [](int64_t frame, uint64_t hash) {
        Battle().trace += std::to_string(frame) + " " + HashText(hash) + "\n";
    };
    b.play = std::make_unique<BattlePlay>(store, options);
    b.trace.clear();
    b.result.clear();
    BattleSession::Setup setup;
    setup.chapter = chapter;
    setup.seed = seed;
    setup.profile = account;
    if (!b.play->Open(setup, error)) return false;
    b.backend = &backend;
    backend.Attach(b.play->Session().World());
    WebStateShows(&b.play->Session().World());
    emscripten_set_main_loop_arg(BattleFrame, nullptr, 0, 0);
    return true;
}

// {"frames":N,"over":false} while the battle runs; then also "result" (the
// JSON line of bladewave-sim) and "trace" (its --trace lines).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_battle() {
    static std::string out;
    WebBattle& b = Battle();
    if (!b.play) return "null";
    const bool over = b.play->Over();
    out = "{\"frames\":" + std::to_string(b.play->Session().Frames()) + ",\"over\":" + (over ? "true" : "false");
    if (over)
        out += ",\"result\":" + b.result + ",\"trace\":\"" + [&] {
            std::string t;
            for (char c : b.trace) t += c == '\n' ? std::string("\\n") : std::string(1, c);
            return t;
        }() + "\"";
    out += "}";
    return out.c_str();
}
