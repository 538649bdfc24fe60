// The desktop's side of bench/web's "draw list built" row: the frame
// benchmark scene (src/sim/FrameBench) with a headless backend attached,
// so that every frame also lays out the UI and builds the draw list, as the
// browser's ?bench=frame page does with draw=1. Nothing is drawn.
//   bw_bench_frame_build --enemies N [--frames F] [--warm W]
// prints {"enemies":N,"frames":F,"mean_ms":M}.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "data/ClientConfig.h"
#include "data/ConfigTables.h"
#include "engine/assets/GameResourceStore.h"
#include "engine/core/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Font.h"
#include "sim/FrameBench.h"
#include "sim/SimProfile.h"

// Checks the option pairs first, then loads what the bench needs, so a bad argument or an
// unreadable file ends the run before any timing. The bench plays its warm-up frames without a
// backend, then the headless backend is attached and the counted frames run as one timed block.
// Exit code 2 stands for bad arguments, 1 for something that could not be loaded or opened.
int main(int argc, char** argv) {
    int enemies = 100, frames = 500, warm = 250;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--enemies") enemies = v;
        else if (a == "--frames") frames = v;
        else if (a == "--warm") warm = v;
        else {
            std::cerr << "bw_bench_frame_build: unknown argument \"" << a << "\"\n";
            return 2;
        }
    }
    // The program name plus whole pairs makes argc odd, so an even argc means an option without
    // its value, which the loop above skipped. A word that is no number reads as 0, so "--frames
    // x" is refused here too, before the mean divides by it.
    if (argc % 2 == 0 || enemies < 0 || frames < 1 || warm < 0) {
        std::cerr << "usage: bw_bench_frame_build --enemies N [--frames F] [--warm W]\n";
        return 2;
    }
    engine::GameResourceStore store(BW_BENCH_ASSETS);
    engine::SetLogSink([](std::string_view) {});
    ConfigTables tables;
    std::vector<std::string> errors;
    if (!ConfigTables::Read(store, "tables/", tables, errors)) {
        std::cerr << "bw_bench_frame_build: the tables cannot be read\n";
        return 1;
    }
    std::ifstream in(BW_SERVER_CONFIG, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    FrameBench::Setup setup;
    setup.enemies = enemies;
    std::string error;
    ClientConfig config;
    // The second load runs only if the first worked, so the message printed is that of the one
    // that failed.
    if (!SimProfile::NewAccount(tables, text.str(), setup.profile, error) ||
        !ClientConfig::Load(BW_CLIENT_CONFIG, config, error)) {
        std::cerr << "bw_bench_frame_build: " << error << "\n";
        return 1;
    }
    std::unique_ptr<engine::Font> font = engine::Font::Open(config.font, &error);
    if (!font) {
        std::cerr << "bw_bench_frame_build: the font: " << error << "\n";
        return 1;
    }
    int code = 0;
    {
        // This inner block ends the bench before the font and the store it uses; the exit code is
        // carried out in a variable.
        FrameBench bench(store);
        bench.Session().SetFont(font.get());
        std::unique_ptr<engine::HeadlessBackend> backend;
        if (!bench.Open(setup, error) || !(backend = engine::HeadlessBackend::Create(&error))) {
            std::cerr << "bw_bench_frame_build: " << error << "\n";
            code = 1;
        } else {
            for (int i = 0; i < warm; ++i) bench.Frame();
            backend->SetPresenting(false);
            backend->Attach(bench.Session().World());
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < frames; ++i) bench.Frame();
            // One interval spans all the counted frames: 500 frames in 1000 ms print a mean of
            // 2.0000.
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::printf("{\"enemies\":%d,\"frames\":%d,\"mean_ms\":%.4f}\n", enemies, frames, ms / frames);
            // The backend goes while the world it is attached to still exists.
            backend.reset();
        }
    }
    return code;
}
