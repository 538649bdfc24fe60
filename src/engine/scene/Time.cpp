#include "engine/scene/Time.h"

#include <algorithm>

#include "engine/scene/World.h"

namespace engine {

namespace {
Clocks& C() {
    static Clocks none;
    World* w = World::Current();
    return w ? w->clock() : none;
}
}  // namespace

float Time::DeltaTime() {
    const Clocks& c = C();
    return c.inFixedStep ? FixedDeltaTime : c.deltaTime;
}
float Time::UnscaledDeltaTime() { return C().unscaledDeltaTime; }
double Time::GameTime() { return C().gameTime; }
double Time::UnscaledTime() { return C().unscaledTime; }
float Time::TimeScale() { return C().timeScale; }
void Time::SetTimeScale(float scale) { C().timeScale = std::max(0.0f, scale); }
std::int64_t Time::FrameCount() { return C().frameCount; }

}  // namespace engine
