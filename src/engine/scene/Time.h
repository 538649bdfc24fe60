#pragma once
#include <cstdint>

namespace engine {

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

// A world's clocks as game code reads them (World::time(), or a component's
// time()). Game time is scaled by the time scale (0 pauses it); real time is
// not. All values are those of the current frame.
class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;  // the physics step, in game seconds

    explicit Time(Clocks& clocks) : c_(&clocks) {}

    // Scaled frame time; the fixed step inside FixedUpdate and trigger hooks; 0 while paused.
    float DeltaTime() const { return c_->inFixedStep ? FixedDeltaTime : c_->deltaTime; }
    float UnscaledDeltaTime() const { return c_->unscaledDeltaTime; }
    double GameTime() const { return c_->gameTime; }          // scaled seconds since the world began
    double UnscaledTime() const { return c_->unscaledTime; }  // real (frame) seconds since the world began
    float TimeScale() const { return c_->timeScale; }
    void SetTimeScale(float scale) const;  // negative values count as 0
    std::int64_t FrameCount() const { return c_->frameCount; }

private:
    Clocks* c_;
};

}  // namespace engine
