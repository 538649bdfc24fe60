/*
 * Steers agents around blocked ground and holds the pathfinders, obstacles and crowd of one world.
 * ClearLine walks the grid to tell whether the straight way is open; Direction reads the next step
 * from a flow field, which FieldFor builds when a destination node is first needed and keeps in a
 * small cache. Both use the graph that Graph picks, and settle for the straight way when there is
 * none or it has no blocked node. The graph's version ties a field to one scan, so fields of an
 * older scan no longer match.
 */
#include "engine/navigation/Navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/navigation/Crowd.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace engine {

// The navigation components register here, with the part of the engine
// every world links.
BW_COMPONENT_AS(Pathfinder, "Pathfinder");
BW_COMPONENT_AS(NavObstacle, "NavObstacle");
BW_COMPONENT_AS(NavAgent, "NavAgent");

namespace {
// The eight neighbours: right, up, left, down, then the diagonals.
constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr std::uint32_t kCost[8] = {10, 10, 10, 10, 14, 14, 14, 14};
constexpr std::uint8_t kNone = 255;
}  // namespace

struct Navigation::Impl {
    std::vector<Pathfinder*> pathfinders;
    std::uint32_t graphVersions = 0;
    std::vector<NavObstacle*> obstacles;
    struct Field {
        std::uint32_t version = 0;
        int dest = -1;
        std::vector<std::uint8_t> dir;  // per node: the neighbour to step to, kNone when none
        std::uint64_t lastUse = 0;
    };
    mutable std::vector<Field> fields;  // at most kMaxFields, reserved: they stay put
    static constexpr size_t kMaxFields = 8;
    // A clock for the cache: FieldFor and Direction advance it and stamp the field they use, which
    // decides the one to give up.
    mutable std::uint64_t uses = 0;
    // The last destination asked for (every chaser asks for the same one).
    struct LastWay {
        const GridGraph* graph = nullptr;
        std::uint32_t version = 0;
        Vec2 to;
        int node = -1;
        // Points into fields, null while node is -1. The slot may have been refilled for another
        // destination, so Direction compares its version and dest before reading it.
        Field* field = nullptr;
    };
    mutable LastWay last;
    mutable std::uint64_t built = 0;
    // Scratch of the search.
    mutable std::vector<std::uint32_t> cost;
    mutable std::vector<std::vector<int>> buckets;

    Crowd crowd;

    // Takes the first registered pathfinder whose first graph has been scanned, and looks at none
    // of its further graphs. Null when there is no such pathfinder.
    const GridGraph* Graph() const {
        for (Pathfinder* p : pathfinders)
            if (!p->graphs.empty() && p->graphs.front().Scanned()) return &p->graphs.front();
        return nullptr;
    }
    Field& FieldFor(const GridGraph& g, int dest) const;
};

// Dijkstra from the destination over the grid (steps cost 10, diagonals 14,
// no corner cutting) with a bucket queue; every node learns its next step.
Navigation::Impl::Field& Navigation::Impl::FieldFor(const GridGraph& g, int dest) const {
    ++uses;
    for (Field& f : fields)
        if (f.version == g.version && f.dest == dest) {
            f.lastUse = uses;
            return f;
        }
    Field* slot = nullptr;
    if (fields.size() < kMaxFields) {
        fields.emplace_back();
        slot = &fields.back();
    } else {
        // A ninth destination takes over the slot that has gone unused the longest.
        slot = &*std::min_element(fields.begin(), fields.end(),
                                  [](const Field& a, const Field& b) { return a.lastUse < b.lastUse; });
    }
    ++built;
    const int w = g.width, d = g.depth;
    const size_t n = static_cast<size_t>(w) * d;
    slot->version = g.version;
    slot->dest = dest;
    slot->lastUse = uses;
    slot->dir.assign(n, kNone);
    constexpr std::uint32_t kInf = std::numeric_limits<std::uint32_t>::max();
    cost.assign(n, kInf);
    // From cost c, nodes are queued at c + 10 or c + 14, so 16 buckets keep the open costs apart:
    // at c = 20 they go to buckets 14 and 2 (30 and 34 modulo 16). The bucket being read thus
    // never grows.
    constexpr int kRing = 16;  // more than the largest step cost
    buckets.resize(kRing);
    for (auto& b : buckets) b.clear();
    // A blocked destination leaves kNone in every node, so Direction sends agents straight. That
    // field stays cached too.
    if (!g.Walkable(dest)) return *slot;
    cost[dest] = 0;
    buckets[0].push_back(dest);
    size_t pending = 1;
    // pending counts the queued entries, outdated ones included, so empty buckets between two
    // costs do not end the search.
    for (std::uint32_t c = 0; pending > 0; ++c) {
        auto& bucket = buckets[c % kRing];
        for (size_t k = 0; k < bucket.size(); ++k) {
            int node = bucket[k];
            --pending;
            if (cost[node] != c) continue;  // reached more cheaply already
            int x = node % w, y = node / w;
            for (int i = 0; i < 8; ++i) {
                int nx = x + kDx[i], ny = y + kDy[i];
                if (nx < 0 || ny < 0 || nx >= w || ny >= d) continue;
                int m = ny * w + nx;
                if (!g.walkable[m]) continue;
                if (i >= 4 && (!g.walkable[y * w + nx] || !g.walkable[ny * w + x])) continue;
                std::uint32_t nc = c + kCost[i];
                if (nc < cost[m]) {
                    cost[m] = nc;
                    // The search runs outward from the destination, so m must step the opposite
                    // way: right (0) is stored as left (2), and diagonal 4 (1, 1) as 6 (-1, -1).
                    slot->dir[m] = static_cast<std::uint8_t>(i < 4 ? (i + 2) % 4 : 4 + (i - 4 + 2) % 4);
                    buckets[nc % kRing].push_back(m);
                    ++pending;
                }
            }
        }
        bucket.clear();
    }
    return *slot;
}

Navigation& Navigation::MakeIn(World& world) {
    return static_cast<Navigation&>(world.SetSystem(SystemSlot::Navigation, std::make_unique<Navigation>()));
}

// LastWay holds a pointer to a Field between calls; without the reserve, emplace_back could move
// the fields and leave it dangling.
Navigation::Navigation() : impl_(std::make_unique<Impl>()) { impl_->fields.reserve(Impl::kMaxFields); }
Navigation::~Navigation() = default;

void Navigation::Register(NavAgent* a) { impl_->crowd.Add(a); }
void Navigation::Unregister(NavAgent* a) { impl_->crowd.Remove(a); }
void Navigation::KeepApart(float dt) { impl_->crowd.KeepApart(dt); }
std::uint64_t Navigation::LastContacts() const { return impl_->crowd.LastContacts(); }
Vec2 Navigation::Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove) {
    return impl_->crowd.Moved(a, from, to, mayMove, impl_->Graph());
}

void Navigation::Register(Pathfinder* p) {
    if (std::find(impl_->pathfinders.begin(), impl_->pathfinders.end(), p) == impl_->pathfinders.end())
        impl_->pathfinders.push_back(p);
}
void Navigation::Unregister(Pathfinder* p) { std::erase(impl_->pathfinders, p); }
// The first one registered, scanned or not, unlike Impl::Graph.
Pathfinder* Navigation::Active() const { return impl_->pathfinders.empty() ? nullptr : impl_->pathfinders.front(); }
// One counter serves all graphs of the world, because FieldFor matches on version and node alone
// and could not tell two graphs with equal versions apart.
std::uint32_t Navigation::NextGraphVersion() { return ++impl_->graphVersions; }
void Navigation::Register(NavObstacle* o) {
    if (std::find(impl_->obstacles.begin(), impl_->obstacles.end(), o) == impl_->obstacles.end())
        impl_->obstacles.push_back(o);
}
void Navigation::Unregister(NavObstacle* o) { std::erase(impl_->obstacles, o); }
const std::vector<NavObstacle*>& Navigation::Obstacles() const { return impl_->obstacles; }
std::uint64_t Navigation::FieldsBuilt() const { return impl_->built; }

bool Navigation::ClearLine(Vec2 from, Vec2 to) const {
    const GridGraph* g = impl_->Graph();
    if (!g || g->blockedCount == 0) return true;
    // Walk the nodes the segment crosses (grid traversal).
    float ox = g->center.x - g->width * g->nodeSize * 0.5f, oy = g->center.y - g->depth * g->nodeSize * 0.5f;
    float ax = (from.x - ox) / g->nodeSize, ay = (from.y - oy) / g->nodeSize;
    float bx = (to.x - ox) / g->nodeSize, by = (to.y - oy) / g->nodeSize;
    int x = static_cast<int>(std::floor(ax)), y = static_cast<int>(std::floor(ay));
    int ex = static_cast<int>(std::floor(bx)), ey = static_cast<int>(std::floor(by));
    float dx = bx - ax, dy = by - ay;
    int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    float tdx = dx != 0 ? std::fabs(1.0f / dx) : 1e30f, tdy = dy != 0 ? std::fabs(1.0f / dy) : 1e30f;
    // tx and ty are the shares of the segment covered when it next crosses a column or row border.
    // With ax = 0.25 and dx = 2, tdx is 0.5 and tx is 0.75 * 0.5 = 0.375, then 0.875. An axis
    // without movement gets 1e30, so the other is stepped.
    float tx = dx != 0 ? (dx > 0 ? (x + 1 - ax) : (ax - x)) * tdx : 1e30f;
    float ty = dy != 0 ? (dy > 0 ? (y + 1 - ay) : (ay - y)) * tdy : 1e30f;
    for (int guard = 0; guard < 100000; ++guard) {
        // Tested before the end is, so a blocked start or end node also breaks the line. Nodes
        // outside the grid count as open.
        if (x >= 0 && y >= 0 && x < g->width && y < g->depth && !g->walkable[static_cast<size_t>(y) * g->width + x])
            return false;
        if (x == ex && y == ey) return true;
        if (tx < ty) {
            tx += tdx;
            x += sx;
        } else {
            ty += tdy;
            y += sy;
        }
    }
    return true;
}

Vec2 Navigation::Direction(Vec2 from, Vec2 to, bool straight) const {
    Vec2 direct = (to - from).Normalized();
    const GridGraph* g = impl_->Graph();
    if (straight || !g || g->blockedCount == 0) return direct;
    Impl::LastWay& last = impl_->last;
    if (last.graph != g || last.version != g->version || last.to != to) {
        last = {g, g->version, to, g->NodeAt(to), nullptr};
        if (last.node >= 0) last.field = &impl_->FieldFor(*g, last.node);
    }
    const int nf = g->NodeAt(from), nt = last.node;
    // A point off the grid has no node to look up, and within the destination's own node no step
    // is left to take.
    if (nf < 0 || nt < 0 || nf == nt) return direct;
    Impl::Field& f = *last.field;
    if (f.version != g->version || f.dest != nt) {  // reused for another since
        last.field = &impl_->FieldFor(*g, nt);
        // FieldFor has just set the version and dest compared above, so the second call gets past
        // that check.
        return Direction(from, to, straight);
    }
    // This way bypasses FieldFor, so the field is stamped here; otherwise one in steady use would
    // look old and be replaced.
    f.lastUse = ++impl_->uses;
    std::uint8_t d = f.dir[nf];
    // The search never reached this node: it is blocked itself or cut off from the destination.
    if (d == kNone) return direct;
    int next = nf + kDy[d] * g->width + kDx[d];
    // On the last step, aim at the exact point instead of the node's centre.
    if (next == nt) return direct;
    return (g->NodeCenter(next) - from).Normalized();
}

}  // namespace engine
