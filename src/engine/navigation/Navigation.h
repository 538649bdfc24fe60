#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/GridGraph.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavObstacle.h"
#include "engine/navigation/Pathfinder.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

// The navigation of a world: its path-finding systems and obstacles, the
// shared flow fields (one per graph scan and destination node, built on
// demand and kept for a few destinations) and the crowd of agents. The world
// steps it (see WorldSystem).
class Navigation final : public WorldSystem {
public:
    // The world's navigation, made in its slot when first asked for.
    static Navigation& Of(World& world) {
        WorldSystem* s = world.System(SystemSlot::Navigation);
        return s ? static_cast<Navigation&>(*s) : MakeIn(world);
    }
    Navigation();
    ~Navigation() override;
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
    void AfterUpdate(float deltaTime) override { KeepApart(deltaTime); }
    // Agent pairs found too close by the last KeepApart (for tests and benchmarks).
    std::uint64_t LastContacts() const;

    void Register(NavAgent* a);
    void Unregister(NavAgent* a);
    // An agent's move of this frame, from `from` toward `to` by its own step
    // (NavAgent::Update): adds the push KeepApart gave it (when it may move),
    // keeps it out of blocked ground and gives where it ends up.
    Vec2 Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove);

    void Register(Pathfinder* p);
    void Unregister(Pathfinder* p);
    Pathfinder* Active() const;
    // The version a graph's new scan is known by: the flow fields cached for
    // its old scan are never taken for the new one.
    std::uint32_t NextGraphVersion();
    void Register(NavObstacle* o);
    void Unregister(NavObstacle* o);
    const std::vector<NavObstacle*>& Obstacles() const;

private:
    static Navigation& MakeIn(World& world);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
