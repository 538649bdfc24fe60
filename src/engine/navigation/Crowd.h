#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class NavAgent;
struct GridGraph;

namespace crowd {
// Each agent looks at this many others at most per frame (the nearest cells
// first), and moves at most its radius (or kMinPush) per frame through being
// pushed.
constexpr int kMaxVisits = 64;
constexpr int kMaxLargeVisits = 512;  // a boss among a crowd
constexpr float kMinPush = 0.1f;
// How many agents ahead an agent's move asks for the place of the next one.
constexpr size_t kFetchAhead = 4;
// The share of an overlap put right in one frame: crowds settle over a few
// frames rather than jolt.
constexpr float kStiffness = 0.5f;
// An agent held up by its neighbours still leans on them with this share of
// its step: the ones in front give way round what they chase, so a crowd
// closes round it rather than queueing on one side.
constexpr float kLean = 0.1f;
// The grid of cells over the crowd has at most this many cells per agent
// (or kMinCells); a crowd spread wider gets larger cells.
constexpr double kCellsPerAgent = 4;
constexpr double kMinCells = 4096;

struct Fan;
struct Near;
}  // namespace crowd

// The agents of a world keeping apart (Navigation's part of the frame after
// the Updates): each agent's body as its own step left it, the pushes that
// one pass over the crowd gives, and the move that takes them.
//
// A pass, in stages: measure the crowd; lay a grid of cells over it; sort the
// ordinary bodies into the cells (the large ones, bosses, aside); push the
// large bodies off what they touch; push each ordinary body off its
// neighbours and take back its step into them; then the same for the large
// ones. The same agents in the same places always give the same pushes.
class Crowd {
public:
    void Add(NavAgent* a);
    void Remove(NavAgent* a);
    // One pass over the crowd (nothing when paused).
    void KeepApart(float dt);
    // Agent pairs found too close by the last pass.
    std::uint64_t LastContacts() const { return contacts_; }
    // An agent's move of this frame with its push; never into the blocked
    // ground of `ground` (none: no ground).
    Vec2 Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove, const GridGraph* ground);

    // What a pass knows of each agent, in agent order: where its own step
    // of this frame left it.
    struct Body {
        Vec2 p;                   // position
        Vec2 step;                // its own step of this frame
        Vec2 push;                // gathered by KeepApart, taken by its next move
        float r = 0;              // radius, 0: no body
        std::int32_t touch = -1;  // its first in `touches_`
        bool movable = false;

        void Set(const NavAgent& a, Vec2 position, Vec2 ownStep);
    };
    // The ordinary bodies as the neighbour search reads them, side by side
    // (structure of arrays) and sorted by cell: cell c holds [cellStart[c],
    // cellStart[c + 1]). x, y and r have room for three more, read by whole
    // groups of four.
    struct Spots {
        std::vector<float> x, y, r;
        std::vector<float> take;          // a movable neighbour's share of their overlap: 1/2, all when it may not move
        std::vector<std::uint32_t> body;  // index in `bodies_`
        // The same four of each, together: read whole for the ones that touch.
        struct alignas(16) Whole {
            float x, y, r, take;
        };
        std::vector<Whole> whole;
        void Resize(size_t n) {
            x.resize(n + 3);
            y.resize(n + 3);
            r.resize(n + 3);
            take.resize(n);
            body.resize(n);
            whole.resize(n);
        }
    };

private:
    // The bodies' count, radii and bounds, for the grid.
    struct Extent {
        std::uint32_t count = 0;
        float radiusSum = 0;
        Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    };
    // The grid of cells laid over the crowd for one pass, as wide as the
    // largest ordinary body (larger when the crowd is spread wide).
    struct Cells {
        Vec2 lo;
        int w = 0, h = 0;
        float inv = 0, size = 0;
        float ordinary = 0;  // the largest ordinary radius
        int Col(float x) const;
        int Row(float y) const;
    };
    // The ordinary bodies that touch a large one, as the directions to it
    // (a list per body through `next`, rebuilt every pass; bosses are few).
    struct Touch {
        Vec2 toward;
        std::int32_t next;
    };
    class Waiting;

    Extent MeasureBodies();
    void LayCells(const Extent& e);
    void SortIntoCells(std::uint32_t count);
    void PushPair(std::uint32_t i, std::uint32_t j);
    void PushLargeBodies();
    void PushOrdinaryBodies(std::uint32_t ordinaryCount);
    void FindNeighbours(const Cells& c, std::uint32_t i, crowd::Near& near) const;
    void PushOff(std::uint32_t i, crowd::Near& near, Body& b);
    void GatherFan(const Body& b, crowd::Fan& fan) const;
    void SettleLargeBodies();
    void Touching(std::uint32_t body, Vec2 toward);
    static void Settle(Body& b, const crowd::Fan& fan);

    // The agents' slots by id (the id's index finds the entry, its
    // generation tells whether the entry is this agent's): -1 while it is
    // not in the crowd.
    struct Keyed {
        Id id;
        std::int32_t slot = -1;
    };
    std::vector<Keyed> byId_;
    std::int32_t SlotOf(const NavAgent& a) const;
    // The agents, in a fixed order (a removed one's slot takes the last),
    // and their objects, to be fetched ahead of their Updates.
    std::vector<NavAgent*> agents_;
    std::vector<const GameObject*> objects_;
    std::vector<Body> bodies_;  // one per agent, in agent order
    std::vector<Touch> touches_;
    Spots spots_;
    std::vector<std::uint32_t> large_;  // the bodies too large for the cells, in agent order
    std::vector<std::uint32_t> cellOf_, cellStart_;
    Cells cells_;
    std::uint64_t contacts_ = 0;
};

}  // namespace engine
