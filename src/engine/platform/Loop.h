#pragma once
#include <functional>

namespace engine {

class World;
class Backend;

struct LoopOptions {
    // Headless frames all last this long (seconds); windowed frames last as
    // long as they take, counted up to maxFrameTime.
    float fixedFrameTime = 1.0f / 60;
    float maxFrameTime = 0.1f;
    bool fixedStep = true;
    // A window: a frame starts no sooner than fixedFrameTime after the last
    // one began, or at once when an event comes in. Frames that draw nothing
    // new then cost next to nothing, and input is taken as it arrives.
    bool paced = false;
    // Runs before each frame; returning false ends the loop.
    std::function<bool()> beforeFrame;
};

// Runs frames of the world on the backend (attached for the loop) until the
// window is closed, RequestQuit is called or beforeFrame says stop. Returns
// the exit code asked for (0 when none was).
int RunLoop(World& world, Backend& backend, const LoopOptions& options);

// Asks the loop to end after the current frame with an exit code.
void RequestQuit(int exitCode = 0);
bool QuitRequested();
int QuitCode();
void ClearQuit();

}  // namespace engine
