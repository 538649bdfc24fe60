#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

namespace engine {

// Follows a path to its destination at up to maxSpeed world units per game
// second. Every repathRate seconds it starts a path search: onSearchPath is
// raised first (listeners may set a new destination), then the way is taken
// from the flow field that every agent with the same destination shares (or a
// straight line when nothing blocks it). It does not move while canMove is false.
//
// Agents keep apart: after the frame's Updates the crowd is looked at as each
// agent's own step left it, and every agent is pushed off the agents closer
// than the sum of their radii and takes back its step into them (the push is
// made with its next Update). An
// agent that may not move (canMove false: frozen, knocked back) is not pushed
// but still pushes the others off. Crowding also keeps agents keepOut +
// radius away from their destination, where the thing they chase stands.
class NavAgent : public Component {
public:
    float maxSpeed = 1;
    bool canMove = true;
    // Where it goes; none (not a number) until set.
    Vec3 destination{kNoDestination, kNoDestination, kNoDestination};
    float repathRate = 0.5f;
    float stopDistance = 0;  // stops this close to the destination
    float radius = 0.35f;    // its body among other agents; 0: none
    // Room left around the destination (the body of what is chased): the
    // agent stops keepOut + radius from it and is pushed out to there.
    // 0 lets it reach the destination itself.
    float keepOut = 0.35f;

    void Fields(FieldVisitor& v) override;
    void Update() override;
    // Starts a path search now.
    void SearchPath();
    bool HasDestination() const { return destination.x == destination.x; }
    void SetDestination(Vec3 d) { destination = d; }
    // How close to the destination it stops: stopDistance, or keepOut + radius
    // when that is more.
    float StopRange() const;
    static constexpr float kNoDestination = __builtin_nanf("");
    // Asks for the fields Update reads, from maxSpeed to straight_, ahead of
    // it (the crowd does, a few agents on).
    void FetchAhead() const {
        Prefetch(&maxSpeed);
        Prefetch(&straight_);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    double nextSearch_ = -1;
    bool straight_ = true;  // the last search found a clear straight line

public:
    // After the fields every frame reads, so that those lie together.
    Signal<> onSearchPath;
};

}  // namespace engine
