/*
 * Runs a world's frames on a backend until a quit is requested, the window is closed or
 * beforeFrame returns false. The quit state is shared by the whole process and outlives the loop:
 * until ClearQuit, another RunLoop runs no frame.
 */
#include "engine/Loop.h"

#include <algorithm>
#include <chrono>

#include "engine/Backend.h"
#include "engine/Input.h"
#include "engine/World.h"

namespace engine {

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
    // The first request fixes the exit code; later ones leave it alone.
    if (!Quit().requested) Quit().code = exitCode;
    Quit().requested = true;
}
bool QuitRequested() { return Quit().requested; }
int QuitCode() { return Quit().code; }
void ClearQuit() { Quit() = {}; }

int RunLoop(World& world, Backend& backend, const LoopOptions& options) {
    backend.Attach(world);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto due = last;
    while (!QuitRequested() && !GetInput().QuitRequested()) {
        if (options.paced) backend.WaitForEvents(due);
        due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<float>(options.fixedFrameTime));
        if (options.beforeFrame && !options.beforeFrame()) break;
        float dt = options.fixedFrameTime;
        if (!options.fixedStep) {
            auto now = Clock::now();
            // Caps the step after a stall: with a maxFrameTime of 0.1, a two-second pause advances
            // the world by 0.1.
            dt = std::min(options.maxFrameTime, std::chrono::duration<float>(now - last).count());
            last = now;
        }
        world.Frame(dt);
    }
    backend.Detach();
    return QuitCode();
}

}  // namespace engine
