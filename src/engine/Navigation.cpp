#include "engine/Navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Lanes.h"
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
                // MoveTowards(p, to, maxStep), with the distance known.
                next = dist <= maxStep ? to : p + (to - p) * (maxStep / dist);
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

// Two agents on the very same point part along a direction fixed by the pair.
Vec2 PartingDirection(std::int32_t a, std::int32_t b) {
    std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b)), hi = static_cast<std::uint32_t>(std::max(a, b));
    std::uint32_t h = lo * 2654435761u ^ (hi + 0x9e3779b9u) * 40503u;
    float angle = static_cast<float>(h % 3600u) * 0.1f * kDegToRad;
    Vec2 d{Cos(angle), Sin(angle)};
    return a < b ? d : -d;
}

constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// The directions (unit vectors) toward the neighbours an agent touches, kept
// as the narrowest fan that holds them all: from `lo` counter-clockwise to
// `hi`, less than a half turn. Once they stand all round, it is wedged.
struct Fan {
    Vec2 lo, hi;
    bool any = false;
    bool allRound = false;

    void Add(Vec2 toward) {
        if (!any) {
            lo = hi = toward;
            any = true;
            return;
        }
        // Without branches: a crowd's directions come in no order.
        const float fromLo = Cross(lo, toward), toHi = Cross(toward, hi);
        const bool within = (fromLo >= 0) & (toHi >= 0) & (Dot(toward, lo + hi) > 0);
        const bool widensUp = !within & (fromLo > 0);             // counter-clockwise
        const bool widensDown = !within & !widensUp & (toHi > 0);  // clockwise
        allRound = allRound | (!within & !widensUp & !widensDown);  // a half turn or more
        hi = widensUp ? toward : hi;
        lo = widensDown ? toward : lo;
    }
    // What is left of a step that may not walk into any of them: all of it,
    // what slides along the nearer edge of the fan, or nothing when wedged.
    Vec2 Left(Vec2 step) const {
        if (!any) return step;
        if (allRound) return {};
        constexpr float kInto = 1e-6f;
        if (Dot(step, lo) <= kInto && Dot(step, hi) <= kInto) return step;
        const Vec2 pastHi{-hi.y, hi.x}, pastLo{lo.y, -lo.x};  // the two ways round
        const float a = Dot(step, pastHi), b = Dot(step, pastLo);
        if (a <= 0 && b <= 0) return {};
        return a >= b ? pastHi * a : pastLo * b;
    }
};

// For each mask of four lanes, the lanes that are set, packed to the front
// (the rest filled with lane 0), and how many there are.
struct Packed {
    alignas(16) std::int32_t lanes[16][4];
    std::uint8_t count[16];
    constexpr Packed() : lanes{}, count{} {
        for (int m = 0; m < 16; ++m) {
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (m >> j & 1) lanes[m][n++] = j;
            count[m] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr Packed kPacked;

// The neighbours one agent touches, side by side: the offsets to it from
// each, then (Directions) their unit directions and the share of each
// overlap it is pushed by.
struct Near {
    static constexpr std::uint32_t kRoom = kMaxVisits + 8;  // room for whole groups of four past the last
    alignas(16) float dx[kRoom], dy[kRoom], dist[kRoom], weight[kRoom];
    alignas(16) std::uint32_t spot[kRoom];
    std::uint32_t count = 0;
    std::uint32_t pairs = 0;  // (Directions) the pairs counted from this side: with ones after it or that may not move
    bool onSamePoint = false;  // (Directions) one of them stands on the very same point

    // Notes the spots of [from, to) that touch spot i (all but i itself),
    // without a branch on each. The spots are read in whole groups of four:
    // they have room for three past the last.
    template <class Spots>
    void Pick(const Spots& s, std::uint32_t i, std::uint32_t from, std::uint32_t to) {
        using namespace lanes;
        // Four at a time; the lanes past `to` of the last group do not count.
        const F4 x = Splat(s.x[i]), y = Splat(s.y[i]), r = Splat(s.r[i]);
        const float *sx = s.x.data(), *sy = s.y.data(), *sr = s.r.data();
        std::uint32_t n = count;
        for (std::uint32_t k = from; k < to; k += 4) {
            const F4 ddx = x - LoadU(sx + k), ddy = y - LoadU(sy + k);
            const F4 sums = r + LoadU(sr + k);
            unsigned hit = Bits(ddx * ddx + ddy * ddy < sums * sums);
            if (to - k < 4) hit &= (1u << (to - k)) - 1;
            if (i - k < 4) hit &= ~(1u << (i - k));
            StoreIU(spot + n, SplatI(static_cast<std::int32_t>(k)) + LoadI(kPacked.lanes[hit]));
            n += kPacked.count[hit];
        }
        count = n;
    }
    // Their directions, distances and the share of each overlap it is pushed
    // by. The places past the last, up to a whole group of four, are filled
    // with spot i itself (they are never read).
    template <class Spots>
    void Directions(const Spots& s, std::uint32_t i) {
        using namespace lanes;
        // Four at a time, each neighbour read whole and turned to lanes.
        const std::uint32_t groups = (count + 3) & ~3u;
        for (std::uint32_t f = count; f < groups; ++f) spot[f] = i;
        const F4 tiny = Splat(1e-6f), one = Splat(1.0f), stiff = Splat(kStiffness);
        const F4 x0 = Splat(s.x[i]), y0 = Splat(s.y[i]), r0 = Splat(s.r[i]);
        const I4 self = SplatI(static_cast<std::int32_t>(i));
        const auto* whole = s.whole.data();
        unsigned same = 0;
        for (std::uint32_t f = 0; f < groups; f += 4) {
            F4 px = Load(&whole[spot[f]].x), py = Load(&whole[spot[f + 1]].x);
            F4 pr = Load(&whole[spot[f + 2]].x), t = Load(&whole[spot[f + 3]].x);
            Transpose(px, py, pr, t);
            const F4 x = x0 - px, y = y0 - py;
            const F4 d = Sqrt(x * x + y * y);
            const F4 inv = one / Max(d, tiny);
            Store(dist + f, d);
            Store(dx + f, x * inv);
            Store(dy + f, y * inv);
            Store(weight + f, (r0 + pr - d) * stiff * t);
            // Each pair is counted from one side: the one before it, or the
            // one that moves when the other may not. The places filled with
            // i count for nothing.
            pairs += kPacked.count[Bits((t == one) | (LoadI(spot + f) > self))];
            const std::uint32_t left = count - f;  // the lanes filled with i are not
            same |= Bits(d <= tiny) & (left < 4 ? (1u << left) - 1 : 15u);
        }
        onSamePoint = same != 0;
    }
};

// Four agents' fans side by side, one in each lane: each adds the directions
// opposite to its own offsets (n[j] of them, x[j][f], y[j][f]) in its own
// order until it is wedged, with the same sums and products as Fan::Add. The
// four chains of choices run together rather than one after another.
void AddAway4(Fan* const fan[4], const float* const x[4], const float* const y[4], const std::uint32_t n[4]) {
    using namespace lanes;
    F4 LX = Set(fan[0]->lo.x, fan[1]->lo.x, fan[2]->lo.x, fan[3]->lo.x);
    F4 LY = Set(fan[0]->lo.y, fan[1]->lo.y, fan[2]->lo.y, fan[3]->lo.y);
    F4 HX = Set(fan[0]->hi.x, fan[1]->hi.x, fan[2]->hi.x, fan[3]->hi.x);
    F4 HY = Set(fan[0]->hi.y, fan[1]->hi.y, fan[2]->hi.y, fan[3]->hi.y);
    M4 ANY = Mask(fan[0]->any, fan[1]->any, fan[2]->any, fan[3]->any);
    M4 ROUND = Mask(fan[0]->allRound, fan[1]->allRound, fan[2]->allRound, fan[3]->allRound);
    const I4 N = SetI(static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                      static_cast<std::int32_t>(n[2]), static_cast<std::int32_t>(n[3]));
    const std::uint32_t steps = std::max(std::max(n[0], n[1]), std::max(n[2], n[3]));
    const F4 zero = Splat(0.0f);
    // A lane with none left reads its last again (or a zero when it has none).
    static constexpr float kNothing = 0;
    const float* px[4];
    const float* py[4];
    std::uint32_t last[4];
    for (int j = 0; j < 4; ++j) {
        px[j] = n[j] ? x[j] : &kNothing;
        py[j] = n[j] ? y[j] : &kNothing;
        last[j] = n[j] ? n[j] - 1 : 0;
    }
    for (std::uint32_t t = 0; t < steps; ++t) {
        const M4 active = AndNot(N > SplatI(static_cast<std::int32_t>(t)), ROUND);
        if (Bits(active) == 0) break;
        const std::uint32_t f0 = std::min(t, last[0]), f1 = std::min(t, last[1]);
        const std::uint32_t f2 = std::min(t, last[2]), f3 = std::min(t, last[3]);
        const F4 TX = -Set(px[0][f0], px[1][f1], px[2][f2], px[3][f3]);
        const F4 TY = -Set(py[0][f0], py[1][f1], py[2][f2], py[3][f3]);
        // A fan with none yet takes it as both its edges.
        const M4 first = AndNot(active, ANY), next = ANY & active;
        const F4 fromLo = LX * TY - LY * TX;
        const F4 toHi = TX * HY - TY * HX;
        const F4 ahead = TX * (LX + HX) + TY * (LY + HY);
        const M4 within = (fromLo >= zero) & (toHi >= zero) & (ahead > zero);
        const M4 up = AndNot(fromLo > zero, within);  // counter-clockwise
        const M4 settled = within | up;
        const M4 down = AndNot(toHi > zero, settled);  // clockwise
        ROUND = ROUND | AndNot(next, settled | down);  // a half turn or more
        const M4 newHi = (up & next) | first;
        const M4 newLo = (down & next) | first;
        HX = Select(newHi, TX, HX);
        HY = Select(newHi, TY, HY);
        LX = Select(newLo, TX, LX);
        LY = Select(newLo, TY, LY);
        ANY = ANY | active;
    }
    alignas(16) float lx[4], ly[4], hx[4], hy[4];
    Store(lx, LX);
    Store(ly, LY);
    Store(hx, HX);
    Store(hy, HY);
    const unsigned anyBits = Bits(ANY), roundBits = Bits(ROUND);
    for (int j = 0; j < 4; ++j) {
        fan[j]->lo = {lx[j], ly[j]};
        fan[j]->hi = {hx[j], hy[j]};
        fan[j]->any = (anyBits >> j & 1) != 0;
        fan[j]->allRound = (roundBits >> j & 1) != 0;
    }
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

    // The agents, in a fixed order (a removed one's slot takes the last),
    // and their places, to be fetched ahead of their Updates.
    std::vector<NavAgent*> agents;
    std::vector<const Transform*> places;
    // The ordinary bodies a large one touches, as the directions to it (a
    // list per body through `next`, rebuilt every pass; bosses are few).
    struct Touch {
        Vec2 toward;
        std::int32_t next;
    };
    std::vector<Touch> touches;

    // What KeepApart knows of each agent, in agent order: where its own step
    // of this frame left it.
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
        touches.push_back({toward, b.touch});
        b.touch = static_cast<std::int32_t>(touches.size() - 1);
    }
    // Takes back what of an agent's own step walks into the neighbours it
    // touches (`fan`), keeping what slides past them, and bounds its push.
    // Even a neighbour walking the same way is not followed this close: the
    // two part, then walk on.
    static void Settle(Body& b, const Fan& fan) {
        if (b.step != Vec2{}) b.push -= (b.step - fan.Left(b.step)) * (1 - kLean);
        const float len2 = b.push.LengthSquared();
        const float limit = std::max(kMinPush, b.r);
        if (len2 > limit * limit) b.push = b.push * (limit / std::sqrt(len2));
    }
    std::vector<Body> bodies;  // one per agent, in agent order
    // The ordinary bodies as the neighbour search reads them, side by side
    // and sorted by cell: cell c holds [cellStart[c], cellStart[c + 1]).
    // x, y and r have room for three more, read by whole groups of four.
    struct Spots {
        std::vector<float> x, y, r;
        std::vector<float> take;  // a movable neighbour's share of their overlap: 1/2, all when it may not move
        std::vector<std::uint32_t> body;  // index in `bodies`
        // The same four of each, together: read whole for the ones that touch.
        struct alignas(16) Whole {
            float x, y, r, take;
        };
        std::vector<Whole> whole;
        void Resize(size_t n) {
            x.resize(n + 3); y.resize(n + 3); r.resize(n + 3); take.resize(n); body.resize(n); whole.resize(n);
        }
    } spots;
    std::vector<std::uint32_t> large;  // the bodies too large for the cells, in agent order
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
    impl_->places.push_back(&a->transform());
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
    impl_->places[slot] = impl_->places.back();
    impl_->places.pop_back();
    impl_->bodies[slot] = impl_->bodies.back();
    impl_->bodies.pop_back();
    a->crowdSlot = -1;
}

std::uint64_t Navigation::LastContacts() const { return impl_->contacts; }

void Navigation::KeepApart(float dt) {
    Impl& m = *impl_;
    m.contacts = 0;
    m.touches.clear();
    m.large.clear();
    if (dt <= 0 || m.agents.empty()) return;  // paused: nothing moves

    // The bodies as the agents' own steps left them (read from the agents
    // whose Update did not run), and the bounds of the crowd.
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
    if (count < 2) return;

    // A grid over the crowd, its cells as wide as the largest ordinary body
    // (up to twice the mean radius; larger ones, the bosses, look for their
    // own neighbours), larger when the crowd is spread wide.
    const float mean = radiusSum / static_cast<float>(count);
    float ordinary = 0;
    for (const Impl::Body& b : bodies)
        if (b.r <= 2 * mean) ordinary = std::max(ordinary, b.r);
    double cell = std::max(0.05, static_cast<double>(ordinary));
    const double maxCells = std::max(kMinCells, kCellsPerAgent * static_cast<double>(count));
    double cols = 0, rows = 0;
    for (;;) {
        cols = std::floor((hi.x - lo.x) / cell) + 1;
        rows = std::floor((hi.y - lo.y) / cell) + 1;
        if (cols * rows <= maxCells) break;
        cell *= 1.5;
    }
    const int w = static_cast<int>(cols), h = static_cast<int>(rows);
    const float inv = static_cast<float>(1.0 / cell), cellSize = static_cast<float>(cell);
    auto col = [&](float x) { return std::clamp(static_cast<int>((x - lo.x) * inv), 0, w - 1); };
    auto row = [&](float y) { return std::clamp(static_cast<int>((y - lo.y) * inv), 0, h - 1); };
    const std::uint32_t cells = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);

    // The ordinary bodies into the cells by a counting sort, row by row,
    // agent order within a cell (filled from the back); the large ones aside.
    auto& start = m.cellStart;
    start.assign(cells + 1, 0);
    m.cellOf.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Impl::Body& b = bodies[i];
        if (b.r <= 0) continue;
        if (b.r > ordinary) {
            m.large.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        m.cellOf[i] = static_cast<std::uint32_t>(row(b.p.y) * w + col(b.p.x));
        ++start[m.cellOf[i]];
    }
    for (std::uint32_t c = 1; c < cells; ++c) start[c] += start[c - 1];
    const std::uint32_t ordinaryCount = count - static_cast<std::uint32_t>(m.large.size());
    Impl::Spots& s = m.spots;
    s.Resize(ordinaryCount);
    for (size_t i = n; i-- > 0;) {
        const Impl::Body& b = bodies[i];
        if (b.r <= 0 || b.r > ordinary) continue;
        const std::uint32_t k = --start[m.cellOf[i]];
        s.x[k] = b.p.x;
        s.y[k] = b.p.y;
        s.r[k] = b.r;
        s.take[k] = b.movable ? 0.5f : 1.0f;
        s.whole[k] = {b.p.x, b.p.y, b.r, s.take[k]};
        s.body[k] = static_cast<std::uint32_t>(i);
    }
    start[cells] = ordinaryCount;

    // A large body looks round its whole reach, for the ordinary bodies and
    // the large ones after it; the pair is pushed apart and each that may
    // move notes the other's direction.
    auto pair = [&](std::uint32_t i, std::uint32_t j) {
        Impl::Body& bi = bodies[i];
        Impl::Body& bj = bodies[j];
        if (!bi.movable && !bj.movable) return;
        const Vec2 d = bi.p - bj.p;
        const float sum = bi.r + bj.r, d2 = d.LengthSquared();
        if (!(d2 < sum * sum)) return;
        ++m.contacts;
        const float dist = std::sqrt(d2);
        const Vec2 away = dist > 1e-6f ? d / dist
                                       : PartingDirection(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
        if (bi.movable) m.Touching(i, -away);
        if (bj.movable) m.Touching(j, away);
        // The overlap is shared out (all of it to the one that may move when
        // the other may not).
        const float overlap = (sum - dist) * kStiffness;
        const float share = bj.movable ? (bi.movable ? 0.5f : 0.0f) : 1.0f;
        bi.push += away * (overlap * share);
        bj.push -= away * (overlap * (1 - share));
    };
    for (size_t li = 0; li < m.large.size(); ++li) {
        const std::uint32_t i = m.large[li];
        const Impl::Body& b = bodies[i];
        int visits = 0;
        for (size_t lj = li + 1; lj < m.large.size() && visits < kMaxLargeVisits; ++lj, ++visits) pair(i, m.large[lj]);
        const float reach = b.r + ordinary;
        const int x0 = col(b.p.x - reach), x1 = col(b.p.x + reach);
        const int y0 = row(b.p.y - reach), y1 = row(b.p.y + reach);
        for (int cy = y0; cy <= y1 && visits < kMaxLargeVisits; ++cy) {
            const std::uint32_t from = start[static_cast<std::uint32_t>(cy * w + x0)];
            const std::uint32_t to = std::min(start[static_cast<std::uint32_t>(cy * w + x1 + 1)],
                                              from + static_cast<std::uint32_t>(kMaxLargeVisits - visits));
            visits += static_cast<int>(to - from);
            for (std::uint32_t k = from; k < to; ++k) pair(i, s.body[k]);
        }
    }

    // Every ordinary body that may move gathers its own push off the ones in
    // the cells round it (its own row first), then stops walking into them.
    // Those with a step of their own wait, four at a time, for their fans to
    // be made side by side.
    struct Waiting {
        Near near;
        Fan fan;
        Impl::Body* body = nullptr;
    };
    constexpr std::uint32_t kWaiting = 4;
    Waiting waiting[kWaiting];
    std::uint32_t waitingCount = 0;
    auto settleWaiting = [&] {
        if (waitingCount == 0) return;
        Fan none;
        Fan* fans[4];
        const float* x[4];
        const float* y[4];
        std::uint32_t n[4];
        for (std::uint32_t j = 0; j < 4; ++j) {
            const bool used = j < waitingCount;
            fans[j] = used ? &waiting[j].fan : &none;
            x[j] = waiting[j].near.dx;
            y[j] = waiting[j].near.dy;
            n[j] = used ? waiting[j].near.count : 0;
        }
        AddAway4(fans, x, y, n);
        for (std::uint32_t j = 0; j < waitingCount; ++j) Impl::Settle(*waiting[j].body, waiting[j].fan);
        waitingCount = 0;
    };
    for (std::uint32_t i = 0; i < ordinaryCount; ++i) {
#if defined(__GNUC__)
        // The bodies are in agent order, read here in cell order: the ones a
        // few agents on are asked for from memory now.
        if (i + kFetchAhead < ordinaryCount) __builtin_prefetch(&bodies[s.body[i + kFetchAhead]]);
#endif
        if (s.take[i] == 1.0f) continue;  // may not move
        const float xi = s.x[i], yi = s.y[i], ri = s.r[i];
        // The ones that touch it, picked without a branch on each, from the
        // cells that its reach overlaps, row by row (its own row first).
        const float reach = ri + ordinary;
        const int cy = row(yi), y0 = row(yi - reach), y1 = row(yi + reach);
        const float ty = (yi - lo.y) * inv;  // in cells
        Waiting& slot = waiting[waitingCount];
        Near& near = slot.near;
        near.count = 0;
        near.pairs = 0;
        near.onSamePoint = false;
        std::uint32_t budget = kMaxVisits;
        // In each row, as far either way as the reach goes at the row's
        // nearer edge (and a hair more: the cells are found by rounding).
        // The reach is at most two cells: three rows either way at most.
        constexpr int kRows = 7;
        constexpr int kRowOrder[8] = {0, -1, 1, -2, 2, -3, 3, 3};
        std::uint32_t rowOk = 0;
        alignas(16) std::int32_t firstCol[8], lastCol[8];
        {
            using namespace lanes;
            // Seven rows at once (the eighth lane repeats the last).
            const F4 cyf = Splat(static_cast<float>(cy)), t = Splat(ty), zero = Splat(0.0f), one = Splat(1.0f);
            const F4 size = Splat(cellSize), r = Splat(reach), r2 = Splat(reach * reach);
            const F4 hair = Splat(1e-3f * cellSize), x = Splat(xi), left = Splat(lo.x);
            const F4 scale = Splat(inv), lastf = Splat(static_cast<float>(w - 1));
            // The columns, clamped to the grid before they are rounded down
            // (the same as after).
            auto column = [&](F4 at) { return TruncToInt(Min(Max((at - left) * scale, zero), lastf)); };
            for (int q = 0; q < 2; ++q) {
                const F4 ry = cyf + Set(static_cast<float>(kRowOrder[4 * q]), static_cast<float>(kRowOrder[4 * q + 1]),
                                        static_cast<float>(kRowOrder[4 * q + 2]), static_cast<float>(kRowOrder[4 * q + 3]));
                const F4 gap = Max(Max(ry - t, t - (ry + one)), zero) * size;
                rowOk |= Bits(gap < r) << (4 * q);
                const F4 across = Sqrt(r2 - gap * gap) + hair;
                StoreI(firstCol + 4 * q, column(x - across));
                StoreI(lastCol + 4 * q, column(x + across));
            }
        }
        for (int l = 0; l < kRows && budget > 0; ++l) {
            const int ry = cy + kRowOrder[l];
            if (ry < y0 || ry > y1 || !(rowOk >> l & 1)) continue;
            const std::uint32_t first = static_cast<std::uint32_t>(ry * w);
            const std::uint32_t from = start[first + static_cast<std::uint32_t>(firstCol[l])];
            const std::uint32_t to =
                std::min(start[first + static_cast<std::uint32_t>(lastCol[l]) + 1], from + budget);
            budget -= to - from;
            near.Pick(s, i, from, to);
        }
        // Touching none: no push, and all its step.
        if (near.count == 0 && (m.touches.empty() || bodies[s.body[i]].touch < 0)) continue;
        Impl::Body& b = bodies[s.body[i]];
        near.Directions(s, i);
        Vec2 push;
        if (near.onSamePoint)
            for (std::uint32_t f = 0; f < near.count; ++f)
                if (near.dist[f] <= 1e-6f) {  // on the very same point
                    const Vec2 d = PartingDirection(static_cast<std::int32_t>(s.body[i]),
                                                    static_cast<std::int32_t>(s.body[near.spot[f]]));
                    near.dx[f] = d.x;
                    near.dy[f] = d.y;
                }
        for (std::uint32_t f = 0; f < near.count; ++f) push += Vec2{near.dx[f], near.dy[f]} * near.weight[f];
        m.contacts += near.pairs;  // each pair once
        b.push += push;
        // The fan of the ones it may not walk into (the large ones first),
        // when it has a step of its own to hold back.
        if (b.step == Vec2{}) {
            Impl::Settle(b, Fan{});
            continue;
        }
        slot.fan = Fan{};
        for (std::int32_t t = b.touch; t >= 0; t = m.touches[t].next) slot.fan.Add(m.touches[t].toward);
        slot.body = &b;
        if (++waitingCount == kWaiting) settleWaiting();
    }
    settleWaiting();
    for (std::uint32_t i : m.large) {
        Impl::Body& b = bodies[i];
        if (!b.movable) continue;
        Fan fan;
        for (std::int32_t t = b.touch; t >= 0; t = m.touches[t].next) fan.Add(m.touches[t].toward);
        Impl::Settle(b, fan);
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
#if defined(__GNUC__)
    // The agents mostly update in the order they came: the next ones' places
    // are read from memory while this one's object finishes its frame.
    const size_t ahead = static_cast<size_t>(a.crowdSlot) + kFetchAhead;
    if (ahead < m.places.size()) {
        const char* t = reinterpret_cast<const char*>(m.places[ahead]);
        __builtin_prefetch(t);
        __builtin_prefetch(t + sizeof(Transform) - 1);
    }
#endif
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
