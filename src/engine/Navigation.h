#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Signal.h"

namespace engine {

class FieldVisitor;
class NavObstacle;

// A square grid of walkable nodes around a centre. Scan marks the nodes under
// NavObstacle areas as blocked. Set the centre, then scan again, to move it.
struct GridGraph {
    Vec3 center;
    int width = 120;        // nodes along x
    int depth = 120;        // nodes along y
    float nodeSize = 1.0f;  // world units per node

    void Fields(FieldVisitor& v);
    void SetCenter(Vec3 c) { center = c; }
    // Marks the nodes under the given obstacles as blocked.
    void Scan(const std::vector<NavObstacle*>& obstacles);

    // Filled by a scan.
    std::vector<std::uint8_t> walkable;  // width * depth, row by row from the lower left
    int blockedCount = 0;
    std::uint32_t version = 0;           // grows with every scan

    bool Scanned() const { return !walkable.empty(); }
    // The node under a world point, or -1 outside the grid.
    int NodeAt(Vec2 p) const;
    Vec2 NodeCenter(int node) const;
    bool Walkable(int node) const { return node >= 0 && walkable[node] != 0; }
};

// The path-finding system of a scene: its graphs. It scans when it is first
// shown; Scan() scans every graph again.
class Pathfinder : public Component {
public:
    std::vector<GridGraph> graphs{GridGraph{}};

    void Fields(FieldVisitor& v) override;
    void Scan();
    GridGraph* FirstGraph() { return graphs.empty() ? nullptr : &graphs.front(); }
    // The first active path-finding system of the current world.
    static Pathfinder* Active();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

// A box of blocked ground for the grid graphs (taken into account at a scan).
class NavObstacle : public Component {
public:
    Vec2 size{1, 1};
    Vec2 offset;
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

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
    // Internal: the agent's place among the world's agents.
    std::int32_t crowdSlot = -1;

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

// The shared flow fields of a world: one per (graph scan, destination node),
// built on demand and kept for a few destinations.
class Navigation {
public:
    Navigation();
    ~Navigation();
    // The direction an agent at `from` takes toward `to`. `straight` tells
    // whether the way is a clear straight line.
    Vec2 Direction(Vec2 from, Vec2 to, bool straight) const;
    // Whether a straight line from `from` to `to` crosses no blocked node.
    bool ClearLine(Vec2 from, Vec2 to) const;
    // Flow fields built so far (for tests and benchmarks).
    std::uint64_t FieldsBuilt() const;
    // Pushes the agents apart (run once a frame, after the Updates). Each
    // agent looks at a bounded number of neighbours; the same agents in the
    // same places give the same result.
    void KeepApart(float deltaTime);
    // Agent pairs found too close by the last KeepApart (for tests and benchmarks).
    std::uint64_t LastContacts() const;

    void Register(NavAgent* a);
    void Unregister(NavAgent* a);
    // Internal: an agent's move of this frame, from `from` toward `to` by its
    // own step; adds the push KeepApart gave it (when it may move), keeps it
    // out of blocked ground and gives where it ends up.
    Vec2 Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove);

    void Register(Pathfinder* p);
    void Unregister(Pathfinder* p);
    Pathfinder* Active() const;
    void Register(NavObstacle* o);
    void Unregister(NavObstacle* o);
    const std::vector<NavObstacle*>& Obstacles() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
