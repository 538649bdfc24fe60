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
    v("radius", radius);
    v("keepOut", keepOut);
}

float NavAgent::StopRange() const {
    return keepOut > 0 ? std::max(stopDistance, keepOut + std::max(0.0f, radius)) : stopDistance;
}

void NavAgent::OnEnable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Register(this);
}

void NavAgent::OnDisable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Unregister(this);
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
    Transform& t = transform();
    World* w = World::Current();  // this object's, while its hooks run
    const Vec3 pos = t.Position();
    const Vec2 p = pos.xy();
    const float dt = Time::DeltaTime();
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
                next = MoveTowards(p, to, maxStep);
            } else {
                Vec2 dir = w ? w->navigation().Direction(p, to, false) : (to - p).Normalized();
                next = dist <= maxStep ? to : p + dir * maxStep;
            }
        }
    }
    // Then the push off the crowd that the last frame gave it.
    const Vec2 stood = w ? w->navigation().Moved(*this, p, next, moving) : next;
    if (stood != p) t.SetPosition({stood.x, stood.y, pos.z});
}

// --- the crowd and the shared flow fields ---

namespace {
// Each agent looks at this many others at most per frame, and moves at most
// its radius (or kMinPush) per frame through being pushed.
constexpr int kMaxVisits = 64;
constexpr int kMaxLargeVisits = 512;  // a boss among a crowd
constexpr float kMinPush = 0.1f;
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

// Two agents on the very same point part along a direction fixed by the pair.
Vec2 PartingDirection(std::int32_t a, std::int32_t b) {
    std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b)), hi = static_cast<std::uint32_t>(std::max(a, b));
    std::uint32_t h = lo * 2654435761u ^ (hi + 0x9e3779b9u) * 40503u;
    float angle = static_cast<float>(h % 3600u) * 0.1f * kDegToRad;
    Vec2 d{std::cos(angle), std::sin(angle)};
    return a < b ? d : -d;
}
}  // namespace


struct Navigation::Impl {
    std::vector<Pathfinder*> pathfinders;
    std::vector<NavObstacle*> obstacles;
    struct Field {
        std::uint32_t version = 0;
        int dest = -1;
        std::vector<std::uint8_t> dir;  // per node: the neighbour to step to, kNone when none
        std::uint64_t lastUse = 0;
    };
    mutable std::vector<Field> fields;  // at most kMaxFields, reserved: they stay put
    static constexpr size_t kMaxFields = 8;
    mutable std::uint64_t uses = 0;
    // The last destination asked for (every chaser asks for the same one).
    struct LastWay {
        const GridGraph* graph = nullptr;
        std::uint32_t version = 0;
        Vec2 to;
        int node = -1;
        Field* field = nullptr;
    };
    mutable LastWay last;
    mutable std::uint64_t built = 0;
    // Scratch of the search.
    mutable std::vector<std::uint32_t> cost;
    mutable std::vector<std::vector<int>> buckets;

    // The agents, in a fixed order (a removed one's slot takes the last).
    std::vector<NavAgent*> agents;
    // The neighbours an agent touches, as the directions to them (a list
    // per agent through `next`, rebuilt every pass).
    struct Touch {
        Vec2 toward;
        std::int32_t next;
    };
    std::vector<Touch> touches;

    // What KeepApart knows of each agent, in agent order: where its own step
    // of this frame left it. Kept small: the crowd pass reads them all.
    struct Body {
        Vec2 p;                   // position
        Vec2 step;                // its own step of this frame
        Vec2 push;                // gathered by KeepApart, taken by its next move
        float r = 0;              // radius, 0: no body
        std::int32_t touch = -1;  // its first in `touches`
        bool movable = false;

        void Set(const NavAgent& a, Vec2 position, Vec2 ownStep) {
            p = position;
            step = ownStep;
            r = a.radius;  // checked when the crowd is gathered
            movable = a.canMove;
        }
    };
    void Touching(std::uint32_t body, Vec2 toward) {
        Body& b = bodies[body];
        if (b.touch < 0) touched.push_back(body);
        touches.push_back({toward, b.touch});
        b.touch = static_cast<std::int32_t>(touches.size() - 1);
    }
    // Takes back what of an agent's own step walked into the neighbours it
    // touches, keeping what slides past them. Even a neighbour walking the
    // same way is not followed this close: the two part, then walk on.
    void StopWalkingIntoNeighbours(Body& b) const {
        if (b.touch < 0 || b.step == Vec2{}) return;
        Vec2 left = b.step;
        bool leaning = true;
        for (int round = 0; round < 3 && leaning; ++round) {
            leaning = false;
            for (std::int32_t k = b.touch; k >= 0; k = touches[k].next) {
                const float into = Dot(left, touches[k].toward);
                if (into > 1e-6f) {
                    left -= touches[k].toward * into;
                    leaning = touches[b.touch].next >= 0;  // with one neighbour one turn is enough
                }
            }
        }
        // Still leaning on one: wedged, the whole step is taken back.
        if (leaning) left = {};
        b.push -= (b.step - left) * (1 - kLean);
    }
    // What the neighbour search reads, packed, in cell order.
    struct Spot {
        float x, y, r;
        std::uint32_t body;  // index in `bodies`
    };
    std::vector<Body> bodies;             // one per agent, in agent order
    std::vector<std::uint32_t> touched;   // the movable bodies that touch another, this pass
    std::vector<Spot> spots;
    std::vector<std::uint32_t> cellOf, cellStart;
    std::uint64_t contacts = 0;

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

// --- keeping agents apart ---


void Navigation::Register(NavAgent* a) {
    if (a->crowdSlot >= 0) return;
    a->crowdSlot = static_cast<std::int32_t>(impl_->agents.size());
    impl_->agents.push_back(a);
    // Until its first Update it stands where it was shown.
    impl_->bodies.emplace_back().Set(*a, a->transform().Position().xy(), {});
}

void Navigation::Unregister(NavAgent* a) {
    auto& v = impl_->agents;
    std::int32_t slot = a->crowdSlot;
    if (slot < 0 || slot >= static_cast<std::int32_t>(v.size()) || v[slot] != a) return;
    v[slot] = v.back();
    v[slot]->crowdSlot = slot;
    v.pop_back();
    impl_->bodies[slot] = impl_->bodies.back();
    impl_->bodies.pop_back();
    a->crowdSlot = -1;
}

std::uint64_t Navigation::LastContacts() const { return impl_->contacts; }

void Navigation::KeepApart(float dt) {
    Impl& m = *impl_;
    m.contacts = 0;
    m.touches.clear();
    m.touched.clear();
    if (dt <= 0 || m.agents.empty()) return;  // paused: nothing moves

    // The bodies as the agents' own steps left them (read from the agents
    // whose Update did not run), packed for the search, and the bounds of
    // the crowd.
    const size_t n = m.agents.size();
    auto& bodies = m.bodies;
    std::uint32_t count = 0;
    float radiusSum = 0;
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (size_t i = 0; i < n; ++i) {
        Impl::Body& b = bodies[i];
        b.touch = -1;
        if (!(b.r > 0 && b.r < 1e6f && std::isfinite(b.p.x + b.p.y))) b.r = 0;  // no body
        if (b.r > 0) {
            radiusSum += b.r;
            ++count;
            lo = {std::min(lo.x, b.p.x), std::min(lo.y, b.p.y)};
            hi = {std::max(hi.x, b.p.x), std::max(hi.y, b.p.y)};
        }
    }

    if (count > 1) {
        // A grid over the crowd, its cells as wide as two ordinary bodies
        // (bodies up to twice the mean radius; larger ones, the bosses, look
        // for their own neighbours), larger when the crowd is spread wide.
        const float mean = radiusSum / static_cast<float>(count);
        float ordinary = 0, largest = 0;
        for (const Impl::Body& b : bodies) {
            if (b.r <= 2 * mean) ordinary = std::max(ordinary, b.r);
            largest = std::max(largest, b.r);
        }
        double cell = std::max(0.05, 2.0 * ordinary);
        const double maxCells = std::max(kMinCells, kCellsPerAgent * static_cast<double>(count));
        double cols = 0, rows = 0;
        for (;;) {
            cols = std::floor((hi.x - lo.x) / cell) + 1;
            rows = std::floor((hi.y - lo.y) / cell) + 1;
            if (cols * rows <= maxCells) break;
            cell *= 1.5;
        }
        const float half = static_cast<float>(cell / 2);  // the largest ordinary radius the cells allow
        const int w = static_cast<int>(cols), h = static_cast<int>(rows);
        const float inv = static_cast<float>(1.0 / cell);
        auto col = [&](float x) { return std::clamp(static_cast<int>((x - lo.x) * inv), 0, w - 1); };
        auto row = [&](float y) { return std::clamp(static_cast<int>((y - lo.y) * inv), 0, h - 1); };
        const std::uint32_t cells = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);

        // Counting sort into the cells, row by row, agent order within a
        // cell. Filled from the back, so that afterwards cell c holds
        // spots[start[c + 2], start[c + 3]); a row of empty cells past the
        // end spares the look ahead any bounds.
        auto& start = m.cellStart;
        start.assign(cells + static_cast<std::uint32_t>(w) + 4, 0);
        m.cellOf.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const Impl::Body& b = bodies[i];
            if (b.r <= 0) continue;
            m.cellOf[i] = static_cast<std::uint32_t>(row(b.p.y) * w + col(b.p.x));
            ++start[m.cellOf[i] + 2];
        }
        for (std::uint32_t c = 2; c < cells + 2; ++c) start[c] += start[c - 1];
        m.spots.resize(count);
        for (size_t i = n; i-- > 0;) {
            const Impl::Body& b = bodies[i];
            if (b.r > 0) m.spots[--start[m.cellOf[i] + 2]] = {b.p.x, b.p.y, b.r, static_cast<std::uint32_t>(i)};
        }
        std::fill(start.begin() + cells + 2, start.end(), count);
        const auto cellBegin = [&](std::uint32_t c) { return start[c + 2]; };

        auto touching = [](const Impl::Spot& si, const Impl::Spot& sj) {
            const float dx = si.x - sj.x, dy = si.y - sj.y, sum = si.r + sj.r;
            return dx * dx + dy * dy < sum * sum;
        };
        // One pair that touches: pushed apart, and each notes the other's direction.
        auto pair = [&](const Impl::Spot& si, const Impl::Spot& sj) {
            const Vec2 d{si.x - sj.x, si.y - sj.y};
            const float sum = si.r + sj.r;
            const float d2 = d.LengthSquared();
            Impl::Body& bi = bodies[si.body];
            Impl::Body& bj = bodies[sj.body];
            if (!bi.movable && !bj.movable) return;
            ++m.contacts;
            const float dist = std::sqrt(d2);
            const Vec2 away = dist > 1e-6f ? d / dist
                                           : PartingDirection(static_cast<std::int32_t>(si.body),
                                                              static_cast<std::int32_t>(sj.body));
            // Neither walks on into the other (see StopWalkingIntoNeighbours)...
            if (bi.movable) m.Touching(si.body, -away);
            if (bj.movable) m.Touching(sj.body, away);
            // ...and the overlap is shared out (all of it to the one that may
            // move when the other may not).
            const float overlap = (sum - dist) * kStiffness;
            const float share = bj.movable ? (bi.movable ? 0.5f : 0.0f) : 1.0f;
            bi.push += away * (overlap * share);
            bj.push -= away * (overlap * (1 - share));
        };

        const std::uint32_t uw = static_cast<std::uint32_t>(w);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Impl::Spot si = m.spots[i];
            const std::uint32_t cx = static_cast<std::uint32_t>(col(si.x));
            const std::uint32_t c = static_cast<std::uint32_t>(row(si.y)) * uw + cx;
            if (si.r <= half) {
                // Ordinary bodies meet ordinary ones in the cells ahead: the
                // rest of their own, the next on the row, the three above
                // (so each pair once).
                const std::uint32_t left = cx > 0 ? 1 : 0, right = cx + 1 < uw ? 1 : 0;
                const std::uint32_t ranges[2][2] = {{i + 1, cellBegin(c + 1 + right)},
                                                    {cellBegin(c + w - left), cellBegin(c + w + 1 + right)}};
                int visits = 0;
                for (const auto& range : ranges)
                    for (std::uint32_t k = range[0]; k < range[1] && visits < kMaxVisits; ++k, ++visits)
                        if (touching(si, m.spots[k]) && m.spots[k].r <= half) pair(si, m.spots[k]);
            } else {
                // A large body looks round its whole reach: for every ordinary
                // body, and for the large ones after it.
                const float reach = si.r + largest;
                const int x0 = col(si.x - reach), x1 = col(si.x + reach);
                const int y0 = row(si.y - reach), y1 = row(si.y + reach);
                int visits = 0;
                for (int cy = y0; cy <= y1 && visits < kMaxLargeVisits; ++cy) {
                    const std::uint32_t from = cellBegin(static_cast<std::uint32_t>(cy * w + x0));
                    const std::uint32_t to = std::min(cellBegin(static_cast<std::uint32_t>(cy * w + x1 + 1)),
                                                      from + static_cast<std::uint32_t>(kMaxLargeVisits - visits));
                    visits += static_cast<int>(to - from);
                    for (std::uint32_t k = from; k < to; ++k) {
                        const Impl::Spot& sj = m.spots[k];
                        if (k != i && (sj.r <= half || k > i) && touching(si, sj)) pair(si, sj);
                    }
                }
            }
        }
    }

    // The pushes of the agents that touch others, bounded; each agent takes
    // its own with its next move (where it reads and moves its transform
    // anyway). The rest were left none by their last move.
    for (std::uint32_t i : m.touched) {
        Impl::Body& b = bodies[i];
        m.StopWalkingIntoNeighbours(b);
        const float len2 = b.push.LengthSquared();
        const float limit = std::max(kMinPush, b.r);
        if (len2 > limit * limit) b.push = b.push * (limit / std::sqrt(len2));
    }
}

Vec2 Navigation::Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove) {
    Impl& m = *impl_;
    if (a.crowdSlot < 0 || a.crowdSlot >= static_cast<std::int32_t>(m.bodies.size())) return to;
    Impl::Body& b = m.bodies[a.crowdSlot];
    Vec2 at = to;
    if (mayMove) {
        at += b.push;
        // Out of the room kept round the destination (with no destination,
        // not a number, the test fails and nothing moves).
        if (a.keepOut > 0) {
            const Vec2 off = at - a.destination.xy();
            const float room = a.keepOut + std::max(0.0f, a.radius);
            const float d2 = off.LengthSquared();
            if (d2 < room * room) {
                const float dist = std::sqrt(d2);
                const Vec2 out = dist > 1e-6f ? off / dist : PartingDirection(a.crowdSlot, -1);
                at += out * std::min((room - dist) * kStiffness, std::max(kMinPush, a.radius));
            }
        }
    }
    b.push = {};
    // Never into blocked ground: slide along it, or stay.
    const GridGraph* g = m.Graph();
    if (g && g->blockedCount > 0 && at != from) {
        auto blocked = [&](Vec2 spot) {
            const int node = g->NodeAt(spot);
            return node >= 0 && !g->Walkable(node);
        };
        if (blocked(at) && !blocked(from)) {
            if (!blocked({at.x, from.y})) at = {at.x, from.y};
            else if (!blocked({from.x, at.y})) at = {from.x, at.y};
            else at = from;
        }
    }
    b.Set(a, at, to - from);
    return at;
}

Navigation::Navigation() : impl_(std::make_unique<Impl>()) { impl_->fields.reserve(Impl::kMaxFields); }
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
    Impl::LastWay& last = impl_->last;
    if (last.graph != g || last.version != g->version || last.to != to) {
        last = {g, g->version, to, g->NodeAt(to), nullptr};
        if (last.node >= 0) last.field = &impl_->FieldFor(*g, last.node);
    }
    const int nf = g->NodeAt(from), nt = last.node;
    if (nf < 0 || nt < 0 || nf == nt) return direct;
    Impl::Field& f = *last.field;
    if (f.version != g->version || f.dest != nt) {  // reused for another since
        last.field = &impl_->FieldFor(*g, nt);
        return Direction(from, to, straight);
    }
    f.lastUse = ++impl_->uses;
    std::uint8_t d = f.dir[nf];
    if (d == kNone) return direct;
    int next = nf + kDy[d] * g->width + kDx[d];
    if (next == nt) return direct;
    return (g->NodeCenter(next) - from).Normalized();
}

}  // namespace engine
