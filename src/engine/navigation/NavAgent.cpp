#include "engine/navigation/NavAgent.h"

#include <algorithm>

#include "engine/navigation/Navigation.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"

namespace engine {

void NavAgent::Fields(FieldVisitor& v) {
    v("maxSpeed", maxSpeed);
    v("canMove", canMove);
    v("repathRate", repathRate);
    v("stopDistance", stopDistance);
    v("radius", radius);
    v("keepOut", keepOut);
}

float NavAgent::StopRange() const {
    return keepOut > 0 ? std::max(stopDistance, keepOut + std::max(0.0f, radius)) : stopDistance;
}

void NavAgent::OnEnable() {
    if (World* w = GetWorld()) Navigation::Of(*w).Register(this);
}

void NavAgent::OnDisable() {
    if (World* w = GetWorld()) Navigation::Of(*w).Unregister(this);
}

void NavAgent::SearchPath() {
    onSearchPath.Emit();
    World* w = GetWorld();
    straight_ = !w || !HasDestination() || Navigation::Of(*w).ClearLine(transform().Position().xy(), destination.xy());
}

void NavAgent::Update() {
    double now = time().GameTime();
    if (nextSearch_ < 0 || now + 1e-6 >= nextSearch_) {
        // Keep the cadence; after a long gap start it again from now.
        double rate = std::max(0.01f, repathRate);
        nextSearch_ = nextSearch_ < 0 || nextSearch_ + rate < now ? now + rate : nextSearch_ + rate;
        SearchPath();
    }
    Transform& t = transform();
    // The world as the component keeps it: its object lies elsewhere in
    // memory, and waiting for it was a fifth of this Update's time
    // (bw_bench_sim BattleFrame/10000, perf).
    World* w = GetWorld();
    const Vec3 pos = t.Position();
    const Vec2 p = pos.xy();
    const float dt = time().DeltaTime();
    const bool moving = canMove && dt > 0;
    Vec2 next = p;
    if (moving && HasDestination()) {
        const float step = maxSpeed * dt;
        const Vec2 to = destination.xy();
        const float dist = Distance(p, to);
        const float stop = StopRange();
        if (step > 0 && dist > stop) {
            const float maxStep = std::min(step, dist - stop);
            if (straight_) {
                // MoveTowards(p, to, maxStep), with the distance known.
                next = dist <= maxStep ? to : p + (to - p) * (maxStep / dist);
            } else {
                Vec2 dir = w ? Navigation::Of(*w).Direction(p, to, false) : (to - p).Normalized();
                next = dist <= maxStep ? to : p + dir * maxStep;
            }
        }
    }
    // Then the push off the crowd that the last frame gave it.
    const Vec2 stood = w ? Navigation::Of(*w).Moved(*this, p, next, moving) : next;
    if (stood != p) t.SetPosition({stood.x, stood.y, pos.z});
}

}  // namespace engine
