// The page's frame benchmark (the address's ?bench=frame): the simulator's
// frame benchmark scene, played in the browser in place of the game, its
// frames timed here so that bench/web can set them beside the desktop's.
// The page never starts the game in this mode; bench/web opens a scene
// (bw_web_bench_open), plays its warm-up, hands it to the backend
// (bw_web_bench_attach) and times frames in slices (bw_web_bench_frames),
// one slice per browser task, so the page stays responsive between them.
//
// How much of a frame is done:
//   0  the battle alone, as bladewave-sim --enemies times it (no drawing)
//   1  the battle and the frame's draw list built, as headless (not drawn)
//   2  the battle drawn onto the page's canvas (WebGL), as a player sees it
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "data/ClientConfig.h"
#include "data/ConfigTables.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/platform/SdlBackend.h"
#include "engine/render/Font.h"
#include "engine/scene/World.h"
#include "sim/FrameBench.h"
#include "sim/SimProfile.h"

namespace {

struct WebBench {
    engine::GameResourceStore store{BW_DEFAULT_ASSETS};
    std::unique_ptr<engine::Font> font;
    std::unique_ptr<FrameBench> bench;
    std::unique_ptr<engine::Backend> backend;  // none for the battle alone

    ~WebBench() {
        backend.reset();  // off the session's world before the world goes
        bench.reset();
    }
};

std::unique_ptr<WebBench>& TheBench() {
    static std::unique_ptr<WebBench> bench;
    return bench;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        out += c;
    }
    return out + "\"";
}

const char* Reply(const std::string& json) {
    static std::string out;
    out = json;
    return out.c_str();
}

}  // namespace

// Opens the frame benchmark scene with `enemies` enemies; `serverConfig` is
// the text of the server's settings (the new account comes from them, as
// bladewave-sim reads it). {"alive":N,"objects":M} or {"error":"..."}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_bench_open(int enemies, int draw, const char* serverConfig) {
    TheBench().reset();
    if (enemies < 0 || draw < 0 || draw > 2 || !serverConfig) return Reply("{\"error\":\"bad arguments\"}");
    auto b = std::make_unique<WebBench>();
    engine::SetLogSink([](std::string_view) {});
    ConfigTables tables;
    std::vector<std::string> errors;
    if (!ConfigTables::Read(b->store, "tables/", tables, errors))
        return Reply("{\"error\":" + Quoted(errors.empty() ? "the tables cannot be read" : errors.front()) + "}");
    FrameBench::Setup setup;
    setup.enemies = enemies;
    std::string error;
    if (!SimProfile::NewAccount(tables, serverConfig, setup.profile, error))
        return Reply("{\"error\":" + Quoted("the server settings: " + error) + "}");

    if (draw > 0) {
        ClientConfig config;
        if (!ClientConfig::Load(BW_DEFAULT_CONFIG, config, error)) return Reply("{\"error\":" + Quoted(error) + "}");
        b->font = engine::Font::Open(config.font, &error);
        if (!b->font) return Reply("{\"error\":" + Quoted("the font: " + error) + "}");
    }
    b->bench = std::make_unique<FrameBench>(b->store);
    b->bench->Session().SetFont(b->font.get());
    if (!b->bench->Open(setup, error)) return Reply("{\"error\":" + Quoted(error) + "}");
    if (draw == 1) {
        b->backend = engine::HeadlessBackend::Create(&error);
        if (b->backend) b->backend->SetPresenting(false);
    } else if (draw == 2) {
        b->backend = engine::SdlBackend::Create("Bladewave", &error);
    }
    if (draw > 0 && !b->backend) return Reply("{\"error\":" + Quoted("the backend: " + error) + "}");
    const std::string reply = "{\"alive\":" + std::to_string(b->bench->Alive()) +
                              ",\"objects\":" + std::to_string(b->bench->Session().World().ObjectCount()) + "}";
    TheBench() = std::move(b);
    return Reply(reply);
}

// The backend takes the scene's frames from now on (after the warm-up,
// which needs no drawing: the skills only have to get every effect out).
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_bench_attach() {
    WebBench* b = TheBench().get();
    if (b && b->backend) b->backend->Attach(b->bench->Session().World());
}

// Runs `frames` frames of the open scene: {"ms":total,"alive":N} (the time
// from the browser's clock, performance.now, over the whole slice).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_web_bench_frames(int frames) {
    WebBench* b = TheBench().get();
    if (!b) return Reply("{\"error\":\"no scene is open\"}");
    const double t0 = emscripten_get_now();
    for (int i = 0; i < frames; ++i) b->bench->Frame();
    const double ms = emscripten_get_now() - t0;
    char line[128];
    std::snprintf(line, sizeof line, "{\"ms\":%.4f,\"alive\":%zu}", ms, b->bench->Alive());
    return Reply(line);
}
