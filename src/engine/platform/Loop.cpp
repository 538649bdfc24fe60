#include "engine/platform/Loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/input/Input.h"
#include "engine/platform/Backend.h"
#include "engine/scene/World.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace engine {

namespace {
// A window's frames last as long as they take: fed to the world in whole
// milliseconds, the rest carried to the next frame, so no time is lost and
// the battle's record (which keeps every step) repeats the same few values.
struct FrameSteps {
    std::int64_t carryMicros = 0;
    float Step(float seconds) {
        const std::int64_t us = std::llround(static_cast<double>(seconds) * 1e6) + carryMicros;
        carryMicros = us % 1000;
        return static_cast<float>(static_cast<double>(us - carryMicros) / 1e6);
    }
};
}  // namespace

namespace {
struct QuitState {
    bool requested = false;
    int code = 0;
};
QuitState& Quit() {
    static QuitState q;
    return q;
}
}  // namespace

void RequestQuit(int exitCode) {
    if (!Quit().requested) Quit().code = exitCode;
    Quit().requested = true;
}
bool QuitRequested() { return Quit().requested; }
int QuitCode() { return Quit().code; }
void ClearQuit() { Quit() = {}; }

#ifdef __EMSCRIPTEN__
// In the browser the page's animation frames drive the loop: each call runs
// the frames due and returns, so the browser's thread never blocks. Fixed
// steps (a script, the autoplay bot) run as many frames as fit in 10 ms of
// the animation frame, as headless runs as many as the CPU allows.
namespace {
struct BrowserLoop {
    World* world = nullptr;
    Backend* backend = nullptr;
    LoopOptions options;
    std::chrono::steady_clock::time_point last;
    FrameSteps steps;
};

void BrowserFrame(void* arg) {
    auto& loop = *static_cast<BrowserLoop*>(arg);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The browser shows one picture per animation frame: of a slice of fixed
    // steps only the last is drawn; the others run every other step of a frame.
    const bool presenting = loop.backend->Presenting();
    for (;;) {
        if (QuitRequested() || loop.world->input().QuitRequested() ||
            (loop.options.beforeFrame && !loop.options.beforeFrame())) {
            loop.backend->SetPresenting(presenting);
            loop.backend->Detach();
            emscripten_cancel_main_loop();
            emscripten_force_exit(QuitCode());
            return;
        }
        float dt = loop.options.fixedFrameTime;
        if (!loop.options.fixedStep) {
            auto now = Clock::now();
            dt = loop.steps.Step(
                std::min(loop.options.maxFrameTime, std::chrono::duration<float>(now - loop.last).count()));
            loop.last = now;
        }
        const bool last = !loop.options.fixedStep || Clock::now() - start >= std::chrono::milliseconds(10);
        loop.backend->SetPresenting(presenting && last);
        loop.world->Frame(dt);
        if (last) break;
    }
    loop.backend->SetPresenting(presenting);
}
}  // namespace

int RunLoop(World& world, Backend& backend, const LoopOptions& options) {
    backend.Attach(world);
    static BrowserLoop loop;
    loop = BrowserLoop{&world, &backend, options, std::chrono::steady_clock::now(), {}};
    // Never returns: the caller's objects stay alive for the frames to come.
    emscripten_set_main_loop_arg(BrowserFrame, &loop, 0, 1);
    return 0;
}
#else
int RunLoop(World& world, Backend& backend, const LoopOptions& options) {
    backend.Attach(world);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto due = last;
    FrameSteps steps;
    while (!QuitRequested() && !world.input().QuitRequested()) {
        if (options.paced) backend.WaitForEvents(due);
        due = Clock::now() +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(options.fixedFrameTime));
        if (options.beforeFrame && !options.beforeFrame()) break;
        float dt = options.fixedFrameTime;
        if (!options.fixedStep) {
            auto now = Clock::now();
            dt = steps.Step(std::min(options.maxFrameTime, std::chrono::duration<float>(now - last).count()));
            last = now;
        }
        world.Frame(dt);
    }
    backend.Detach();
    return QuitCode();
}
#endif

}  // namespace engine
