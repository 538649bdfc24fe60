#pragma once
#include <cstdint>

namespace engine {

// The world's clocks. Game time is scaled by the time scale (0 pauses it);
// real time is not. All values are those of the current frame.
class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;  // the physics step, in game seconds

    // Scaled frame time; the fixed step inside FixedUpdate and trigger hooks; 0 while paused.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static double GameTime();      // scaled seconds since the world began
    static double UnscaledTime();  // real (frame) seconds since the world began
    static float TimeScale();
    static void SetTimeScale(float scale);  // negative values count as 0
    static std::int64_t FrameCount();
};

// The clock state of one world (see World::clock()).
struct Clocks {
    float timeScale = 1;
    float deltaTime = 0;  // scaled, this frame
    float unscaledDeltaTime = 0;
    double gameTime = 0;
    double unscaledTime = 0;
    double fixedTime = 0;  // game time of the last physics step
    double physicsAccumulator = 0;
    bool inFixedStep = false;
    std::int64_t frameCount = 0;
    // This frame's time step in whole microseconds: the world rounds every
    // step to them, so a recorded battle replays with the very same steps.
    std::int64_t frameMicros = 0;
};

}  // namespace engine
