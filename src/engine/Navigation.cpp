#include "engine/Navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

BW_COMPONENT_AS(Pathfinder, "Pathfinder");
BW_COMPONENT_AS(NavObstacle, "NavObstacle");
BW_COMPONENT_AS(NavAgent, "NavAgent");

namespace {
// The eight neighbours: right, up, left, down, then the diagonals.
constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr std::uint32_t kCost[8] = {10, 10, 10, 10, 14, 14, 14, 14};
constexpr std::uint8_t kNone = 255;
std::uint32_t NextVersion() {
    static std::uint32_t v = 0;
    return ++v;
}
}  // namespace

// --- the grid ---

void GridGraph::Fields(FieldVisitor& v) {
    v("center", center);
    v("width", width);
    v("depth", depth);
    v("nodeSize", nodeSize);
}

int GridGraph::NodeAt(Vec2 p) const {
    if (!Scanned()) return -1;
    float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
    float fx = std::floor((p.x - ox) / nodeSize), fy = std::floor((p.y - oy) / nodeSize);
    if (fx < 0 || fy < 0 || fx >= width || fy >= depth) return -1;
    return static_cast<int>(fy) * width + static_cast<int>(fx);
}

Vec2 GridGraph::NodeCenter(int node) const {
    float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
    return {ox + (node % width + 0.5f) * nodeSize, oy + (node / width + 0.5f) * nodeSize};
}

void GridGraph::Scan(const std::vector<NavObstacle*>& obstacles) {
    width = std::max(1, width);
    depth = std::max(1, depth);
    if (nodeSize <= 0) nodeSize = 1;
    walkable.assign(static_cast<size_t>(width) * depth, 1);
    blockedCount = 0;
    for (NavObstacle* o : obstacles) {
        // The obstacle's box in the world, as its bounds.
        Matrix2D m = o->transform().WorldMatrix();
        Vec2 h = o->size * 0.5f;
        Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
        for (Vec2 c : corners) {
            Vec2 w = m.Apply(c + o->offset);
            minx = std::min(minx, w.x); maxx = std::max(maxx, w.x);
            miny = std::min(miny, w.y); maxy = std::max(maxy, w.y);
        }
        float ox = center.x - width * nodeSize * 0.5f, oy = center.y - depth * nodeSize * 0.5f;
        int x0 = std::max(0, static_cast<int>(std::ceil((minx - ox) / nodeSize - 0.5f)));
        int x1 = std::min(width - 1, static_cast<int>(std::floor((maxx - ox) / nodeSize - 0.5f)));
        int y0 = std::max(0, static_cast<int>(std::ceil((miny - oy) / nodeSize - 0.5f)));
        int y1 = std::min(depth - 1, static_cast<int>(std::floor((maxy - oy) / nodeSize - 0.5f)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                auto& w = walkable[static_cast<size_t>(y) * width + x];
                if (w) {
                    w = 0;
                    ++blockedCount;
                }
            }
    }
    version = NextVersion();
}

// --- the path-finding system ---

void Pathfinder::Fields(FieldVisitor& v) { v("graphs", graphs); }

void Pathfinder::Scan() {
    World* w = gameObject().GetWorld();
    static const std::vector<NavObstacle*> none;
    const auto& obstacles = w ? w->navigation().Obstacles() : none;
    for (GridGraph& g : graphs) g.Scan(obstacles);
}

Pathfinder* Pathfinder::Active() {
    World* w = World::Current();
    return w ? w->navigation().Active() : nullptr;
}

void Pathfinder::Awake() {}

void Pathfinder::OnEnable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Register(this);
    bool scanned = true;
    for (const GridGraph& g : graphs) scanned = scanned && g.Scanned();
    if (!scanned) Scan();
}

void Pathfinder::OnDisable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Unregister(this);
}

void NavObstacle::Fields(FieldVisitor& v) {
    v("size", size);
    v("offset", offset);
}
void NavObstacle::OnEnable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Register(this);
}
void NavObstacle::OnDisable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Unregister(this);
}

// --- agents ---

void NavAgent::Fields(FieldVisitor& v) {
    v("maxSpeed", maxSpeed);
    v("canMove", canMove);
    v("repathRate", repathRate);
    v("stopDistance", stopDistance);
}

void NavAgent::SearchPath() {
    onSearchPath.Emit();
    World* w = gameObject().GetWorld();
    straight_ = !w || !HasDestination() ||
                w->navigation().ClearLine(transform().Position().xy(), destination.xy());
}

void NavAgent::Update() {
    double now = Time::GameTime();
    if (nextSearch_ < 0 || now + 1e-6 >= nextSearch_) {
        // Keep the cadence; after a long gap start it again from now.
        double rate = std::max(0.01f, repathRate);
        nextSearch_ = nextSearch_ < 0 || nextSearch_ + rate < now ? now + rate : nextSearch_ + rate;
        SearchPath();
    }
    if (!canMove || !HasDestination()) return;
    float step = maxSpeed * Time::DeltaTime();
    if (step <= 0) return;
    Transform& t = transform();
    Vec3 pos = t.Position();
    Vec2 p = pos.xy(), to = destination.xy();
    float dist = Distance(p, to);
    if (dist <= stopDistance) return;
    float maxStep = std::min(step, dist - stopDistance);
    Vec2 next;
    if (straight_) {
        next = MoveTowards(p, to, maxStep);
    } else {
        World* w = gameObject().GetWorld();
        Vec2 dir = w ? w->navigation().Direction(p, to, false) : (to - p).Normalized();
        next = dist <= maxStep ? to : p + dir * maxStep;
    }
    t.SetPosition({next.x, next.y, pos.z});
}

// --- shared flow fields ---

struct Navigation::Impl {
    std::vector<Pathfinder*> pathfinders;
    std::vector<NavObstacle*> obstacles;
    struct Field {
        std::uint32_t version = 0;
        int dest = -1;
        std::vector<std::uint8_t> dir;  // per node: the neighbour to step to, kNone when none
        std::uint64_t lastUse = 0;
    };
    mutable std::vector<Field> fields;
    mutable std::uint64_t uses = 0;
    mutable std::uint64_t built = 0;
    // Scratch of the search.
    mutable std::vector<std::uint32_t> cost;
    mutable std::vector<std::vector<int>> buckets;

    const GridGraph* Graph() const {
        for (Pathfinder* p : pathfinders)
            if (!p->graphs.empty() && p->graphs.front().Scanned()) return &p->graphs.front();
        return nullptr;
    }
    const Field& FieldFor(const GridGraph& g, int dest) const;
};

// Dijkstra from the destination over the grid (steps cost 10, diagonals 14,
// no corner cutting) with a bucket queue; every node learns its next step.
const Navigation::Impl::Field& Navigation::Impl::FieldFor(const GridGraph& g, int dest) const {
    ++uses;
    for (Field& f : fields)
        if (f.version == g.version && f.dest == dest) {
            f.lastUse = uses;
            return f;
        }
    Field* slot = nullptr;
    if (fields.size() < 8) {
        fields.emplace_back();
        slot = &fields.back();
    } else {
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
    constexpr int kRing = 16;  // more than the largest step cost
    buckets.resize(kRing);
    for (auto& b : buckets) b.clear();
    if (!g.Walkable(dest)) return *slot;
    cost[dest] = 0;
    buckets[0].push_back(dest);
    size_t pending = 1;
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

Navigation::Navigation() : impl_(std::make_unique<Impl>()) {}
Navigation::~Navigation() = default;

void Navigation::Register(Pathfinder* p) {
    if (std::find(impl_->pathfinders.begin(), impl_->pathfinders.end(), p) == impl_->pathfinders.end())
        impl_->pathfinders.push_back(p);
}
void Navigation::Unregister(Pathfinder* p) { std::erase(impl_->pathfinders, p); }
Pathfinder* Navigation::Active() const {
    return impl_->pathfinders.empty() ? nullptr : impl_->pathfinders.front();
}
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
    float tx = dx != 0 ? (dx > 0 ? (x + 1 - ax) : (ax - x)) * tdx : 1e30f;
    float ty = dy != 0 ? (dy > 0 ? (y + 1 - ay) : (ay - y)) * tdy : 1e30f;
    for (int guard = 0; guard < 100000; ++guard) {
        if (x >= 0 && y >= 0 && x < g->width && y < g->depth && !g->walkable[static_cast<size_t>(y) * g->width + x])
            return false;
        if (x == ex && y == ey) return true;
        if (tx < ty) { tx += tdx; x += sx; }
        else { ty += tdy; y += sy; }
    }
    return true;
}

Vec2 Navigation::Direction(Vec2 from, Vec2 to, bool straight) const {
    Vec2 direct = (to - from).Normalized();
    const GridGraph* g = impl_->Graph();
    if (straight || !g || g->blockedCount == 0) return direct;
    int nf = g->NodeAt(from), nt = g->NodeAt(to);
    if (nf < 0 || nt < 0 || nf == nt) return direct;
    const Impl::Field& f = impl_->FieldFor(*g, nt);
    std::uint8_t d = f.dir[nf];
    if (d == kNone) return direct;
    int next = nf + kDy[d] * g->width + kDx[d];
    if (next == nt) return direct;
    return (g->NodeCenter(next) - from).Normalized();
}

}  // namespace engine
