#include "engine/navigation/Crowd.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Lanes.h"
#include "engine/core/Prefetch.h"
#include "engine/navigation/CrowdFan.h"
#include "engine/navigation/CrowdNeighbours.h"
#include "engine/navigation/GridGraph.h"
#include "engine/navigation/NavAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

using namespace crowd;  // the crowd pass's parts and tuning

namespace {
// Two agents on the very same point part along a direction fixed by the pair.
Vec2 PartingDirection(std::int32_t a, std::int32_t b) {
    std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b)), hi = static_cast<std::uint32_t>(std::max(a, b));
    std::uint32_t h = lo * 2654435761u ^ (hi + 0x9e3779b9u) * 40503u;
    float angle = static_cast<float>(h % 3600u) * 0.1f * kDegToRad;
    Vec2 d{Cos(angle), Sin(angle)};
    return a < b ? d : -d;
}
}  // namespace

void Crowd::Body::Set(const NavAgent& a, Vec2 position, Vec2 ownStep) {
    p = position;
    step = ownStep;
    r = a.radius;  // checked when the crowd is measured
    movable = a.canMove;
}

int Crowd::Cells::Col(float x) const { return std::clamp(static_cast<int>((x - lo.x) * inv), 0, w - 1); }
int Crowd::Cells::Row(float y) const { return std::clamp(static_cast<int>((y - lo.y) * inv), 0, h - 1); }

// --- the agents ---

std::int32_t Crowd::SlotOf(const NavAgent& a) const {
    const Id id = a.GetId();
    if (id.index >= byId_.size()) return -1;
    const Keyed& k = byId_[id.index];
    return k.id == id ? k.slot : -1;
}

void Crowd::Add(NavAgent* a) {
    if (SlotOf(*a) >= 0) return;
    const Id id = a->GetId();
    if (byId_.size() <= id.index) byId_.resize(id.index + 1);
    byId_[id.index] = {id, static_cast<std::int32_t>(agents_.size())};
    agents_.push_back(a);
    objects_.push_back(&a->gameObject());
    // Until its first Update it stands where it was shown.
    bodies_.emplace_back().Set(*a, a->transform().Position().xy(), {});
}

void Crowd::Remove(NavAgent* a) {
    const std::int32_t slot = SlotOf(*a);
    if (slot < 0) return;
    agents_[slot] = agents_.back();
    byId_[agents_[slot]->GetId().index].slot = slot;
    agents_.pop_back();
    objects_[slot] = objects_.back();
    objects_.pop_back();
    bodies_[slot] = bodies_.back();
    bodies_.pop_back();
    byId_[a->GetId().index].slot = -1;
}

// --- one pass ---

void Crowd::KeepApart(float dt) {
    contacts_ = 0;
    touches_.clear();
    large_.clear();
    if (dt <= 0 || agents_.empty()) return;  // paused: nothing moves
    const Extent extent = MeasureBodies();
    if (extent.count < 2) return;
    LayCells(extent);
    SortIntoCells(extent.count);
    PushLargeBodies();
    PushOrdinaryBodies(extent.count - static_cast<std::uint32_t>(large_.size()));
    SettleLargeBodies();
}

// The bodies as the agents' own steps left them (read from the agents whose
// Update did not run), and the bounds of the crowd. A body with a radius
// that is not a sane number, or at a place that is not, has none.
Crowd::Extent Crowd::MeasureBodies() {
    Extent e;
    for (Body& b : bodies_) {
        b.touch = -1;
        if (!(b.r > 0 && b.r < 1e6f && std::isfinite(b.p.x + b.p.y))) b.r = 0;  // no body
        if (b.r > 0) {
            e.radiusSum += b.r;
            ++e.count;
            e.lo = {std::min(e.lo.x, b.p.x), std::min(e.lo.y, b.p.y)};
            e.hi = {std::max(e.hi.x, b.p.x), std::max(e.hi.y, b.p.y)};
        }
    }
    return e;
}

// A grid over the crowd, its cells as wide as the largest ordinary body (up
// to twice the mean radius; larger ones, the bosses, look for their own
// neighbours), larger when the crowd is spread wide.
void Crowd::LayCells(const Extent& e) {
    const float mean = e.radiusSum / static_cast<float>(e.count);
    float ordinary = 0;
    for (const Body& b : bodies_)
        if (b.r <= 2 * mean) ordinary = std::max(ordinary, b.r);
    double cell = std::max(0.05, static_cast<double>(ordinary));
    const double maxCells = std::max(kMinCells, kCellsPerAgent * static_cast<double>(e.count));
    double cols = 0, rows = 0;
    for (;;) {
        cols = std::floor((e.hi.x - e.lo.x) / cell) + 1;
        rows = std::floor((e.hi.y - e.lo.y) / cell) + 1;
        if (cols * rows <= maxCells) break;
        cell *= 1.5;
    }
    cells_.lo = e.lo;
    cells_.w = static_cast<int>(cols);
    cells_.h = static_cast<int>(rows);
    cells_.inv = static_cast<float>(1.0 / cell);
    cells_.size = static_cast<float>(cell);
    cells_.ordinary = ordinary;
}

// The ordinary bodies into the cells by a counting sort, row by row, agent
// order within a cell (filled from the back); the large ones aside.
void Crowd::SortIntoCells(std::uint32_t count) {
    const size_t n = bodies_.size();
    const float ordinary = cells_.ordinary;
    const std::uint32_t cells = static_cast<std::uint32_t>(cells_.w) * static_cast<std::uint32_t>(cells_.h);
    auto& start = cellStart_;
    start.assign(cells + 1, 0);
    cellOf_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Body& b = bodies_[i];
        if (b.r <= 0) continue;
        if (b.r > ordinary) {
            large_.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        cellOf_[i] = static_cast<std::uint32_t>(cells_.Row(b.p.y) * cells_.w + cells_.Col(b.p.x));
        ++start[cellOf_[i]];
    }
    for (std::uint32_t c = 1; c < cells; ++c) start[c] += start[c - 1];
    const std::uint32_t ordinaryCount = count - static_cast<std::uint32_t>(large_.size());
    Spots& s = spots_;
    s.Resize(ordinaryCount);
    for (size_t i = n; i-- > 0;) {
        const Body& b = bodies_[i];
        if (b.r <= 0 || b.r > ordinary) continue;
        const std::uint32_t k = --start[cellOf_[i]];
        s.x[k] = b.p.x;
        s.y[k] = b.p.y;
        s.r[k] = b.r;
        s.take[k] = b.movable ? 0.5f : 1.0f;
        s.whole[k] = {b.p.x, b.p.y, b.r, s.take[k]};
        s.body[k] = static_cast<std::uint32_t>(i);
    }
    start[cells] = ordinaryCount;
}

void Crowd::Touching(std::uint32_t body, Vec2 toward) {
    Body& b = bodies_[body];
    touches_.push_back({toward, b.touch});
    b.touch = static_cast<std::int32_t>(touches_.size() - 1);
}

// Two bodies, one of them large, are pushed apart when they touch, and each
// that may move notes the other's direction.
void Crowd::PushPair(std::uint32_t i, std::uint32_t j) {
    Body& bi = bodies_[i];
    Body& bj = bodies_[j];
    if (!bi.movable && !bj.movable) return;
    const Vec2 d = bi.p - bj.p;
    const float sum = bi.r + bj.r, d2 = d.LengthSquared();
    if (!(d2 < sum * sum)) return;
    ++contacts_;
    const float dist = std::sqrt(d2);
    const Vec2 away =
        dist > 1e-6f ? d / dist : PartingDirection(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
    if (bi.movable) Touching(i, -away);
    if (bj.movable) Touching(j, away);
    // The overlap is shared out (all of it to the one that may move when
    // the other may not).
    const float overlap = (sum - dist) * kStiffness;
    const float share = bj.movable ? (bi.movable ? 0.5f : 0.0f) : 1.0f;
    bi.push += away * (overlap * share);
    bj.push -= away * (overlap * (1 - share));
}

// A large body looks round its whole reach, for the ordinary bodies and the
// large ones after it.
void Crowd::PushLargeBodies() {
    const auto& start = cellStart_;
    for (size_t li = 0; li < large_.size(); ++li) {
        const std::uint32_t i = large_[li];
        const Body& b = bodies_[i];
        int visits = 0;
        for (size_t lj = li + 1; lj < large_.size() && visits < kMaxLargeVisits; ++lj, ++visits)
            PushPair(i, large_[lj]);
        const float reach = b.r + cells_.ordinary;
        const int x0 = cells_.Col(b.p.x - reach), x1 = cells_.Col(b.p.x + reach);
        const int y0 = cells_.Row(b.p.y - reach), y1 = cells_.Row(b.p.y + reach);
        for (int cy = y0; cy <= y1 && visits < kMaxLargeVisits; ++cy) {
            const std::uint32_t from = start[static_cast<std::uint32_t>(cy * cells_.w + x0)];
            const std::uint32_t to = std::min(start[static_cast<std::uint32_t>(cy * cells_.w + x1 + 1)],
                                              from + static_cast<std::uint32_t>(kMaxLargeVisits - visits));
            visits += static_cast<int>(to - from);
            for (std::uint32_t k = from; k < to; ++k) PushPair(i, spots_.body[k]);
        }
    }
}

// Takes back what of an agent's own step walks into the neighbours it
// touches (`fan`), keeping what slides past them, and bounds its push.
// Even a neighbour walking the same way is not followed this close: the
// two part, then walk on.
inline void Crowd::Settle(Body& b, const Fan& fan) {
    if (b.step != Vec2{}) b.push -= (b.step - fan.Left(b.step)) * (1 - kLean);
    const float len2 = b.push.LengthSquared();
    const float limit = std::max(kMinPush, b.r);
    if (len2 > limit * limit) b.push = b.push * (limit / std::sqrt(len2));
}

// Bodies with a step of their own wait, four at a time, for their fans to be
// made side by side (AddAway4); then each takes back its step into the ones
// it touches.
class Crowd::Waiting {
public:
    struct Slot {
        Near near;
        Fan fan;
        Body* body = nullptr;
    };
    // Where the next one waits (its neighbours are found into it).
    Slot& Next() { return slots_[count_]; }
    // The next one waits; four waiting are settled.
    void Wait() {
        if (++count_ == kSlots) SettleAll();
    }
    void SettleAll() {
        if (count_ == 0) return;
        Fan none;
        Fan* fans[4];
        const float* x[4];
        const float* y[4];
        std::uint32_t n[4];
        for (std::uint32_t j = 0; j < 4; ++j) {
            const bool used = j < count_;
            fans[j] = used ? &slots_[j].fan : &none;
            x[j] = slots_[j].near.dx;
            y[j] = slots_[j].near.dy;
            n[j] = used ? slots_[j].near.count : 0;
        }
        AddAway4(fans, x, y, n);
        for (std::uint32_t j = 0; j < count_; ++j) Settle(*slots_[j].body, slots_[j].fan);
        count_ = 0;
    }

private:
    static constexpr std::uint32_t kSlots = 4;
    Slot slots_[kSlots];
    std::uint32_t count_ = 0;
};

// Every ordinary body that may move gathers its own push off the ones in the
// cells round it (its own row first), then stops walking into them.
void Crowd::PushOrdinaryBodies(std::uint32_t ordinaryCount) {
    const Spots& s = spots_;
    // The grid in locals: the pushes written below cannot change it.
    const Cells cells = cells_;
    Waiting waiting;
    for (std::uint32_t i = 0; i < ordinaryCount; ++i) {
        // The bodies are in agent order, read here in cell order: the ones a
        // few agents on are asked for from memory now.
        if (i + kFetchAhead < ordinaryCount) Prefetch(&bodies_[s.body[i + kFetchAhead]]);
        if (s.take[i] == 1.0f) continue;  // may not move
        Waiting::Slot& slot = waiting.Next();
        FindNeighbours(cells, i, slot.near);
        // Touching none: no push, and all its step.
        if (slot.near.count == 0 && (touches_.empty() || bodies_[s.body[i]].touch < 0)) continue;
        Body& b = bodies_[s.body[i]];
        PushOff(i, slot.near, b);
        // The fan of the ones it may not walk into (the large ones first),
        // when it has a step of its own to hold back.
        if (b.step == Vec2{}) {
            Settle(b, Fan{});
            continue;
        }
        GatherFan(b, slot.fan);
        slot.body = &b;
        waiting.Wait();
    }
    waiting.SettleAll();
}

// The ordinary bodies that touch spot i, picked without a branch on each,
// from the cells that its reach overlaps, row by row (its own row first),
// at most kMaxVisits looked at. Kept inside its one caller's loop
// (BM_PileKeepApart/10000: 2.25 ms called, 2.09 ms inlined).
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
Crowd::FindNeighbours(const Cells& c, std::uint32_t i, Near& near) const {
    const Spots& s = spots_;
    const float xi = s.x[i], yi = s.y[i], ri = s.r[i];
    const float reach = ri + c.ordinary;
    const int cy = c.Row(yi), y0 = c.Row(yi - reach), y1 = c.Row(yi + reach);
    const float ty = (yi - c.lo.y) * c.inv;  // in cells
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
        const F4 size = Splat(c.size), r = Splat(reach), r2 = Splat(reach * reach);
        const F4 hair = Splat(1e-3f * c.size), x = Splat(xi), left = Splat(c.lo.x);
        const F4 scale = Splat(c.inv), lastf = Splat(static_cast<float>(c.w - 1));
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
    const auto& start = cellStart_;
    for (int l = 0; l < kRows && budget > 0; ++l) {
        const int ry = cy + kRowOrder[l];
        if (ry < y0 || ry > y1 || !(rowOk >> l & 1)) continue;
        const std::uint32_t first = static_cast<std::uint32_t>(ry * c.w);
        const std::uint32_t from = start[first + static_cast<std::uint32_t>(firstCol[l])];
        const std::uint32_t to = std::min(start[first + static_cast<std::uint32_t>(lastCol[l]) + 1], from + budget);
        budget -= to - from;
        near.Pick(s, i, from, to);
    }
}

// Body b (spot i) is pushed off the neighbours it touches, by its share of
// each overlap; each pair is counted once.
inline void Crowd::PushOff(std::uint32_t i, Near& near, Body& b) {
    const Spots& s = spots_;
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
    contacts_ += near.pairs;  // each pair once
    b.push += push;
}

// The large bodies a body touches, into its fan.
inline void Crowd::GatherFan(const Body& b, Fan& fan) const {
    fan = Fan{};
    for (std::int32_t t = b.touch; t >= 0; t = touches_[t].next) fan.Add(touches_[t].toward);
}

void Crowd::SettleLargeBodies() {
    for (std::uint32_t i : large_) {
        Body& b = bodies_[i];
        if (!b.movable) continue;
        Fan fan;
        GatherFan(b, fan);
        Settle(b, fan);
    }
}

// --- the move ---

Vec2 Crowd::Moved(const NavAgent& a, Vec2 from, Vec2 to, bool mayMove, const GridGraph* g) {
    const std::int32_t slot = SlotOf(a);
    if (slot < 0) return to;
    Body& b = bodies_[slot];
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
                const Vec2 out = dist > 1e-6f ? off / dist : PartingDirection(slot, -1);
                at += out * std::min((room - dist) * kStiffness, std::max(kMinPush, a.radius));
            }
        }
    }
    b.push = {};
    // Never into blocked ground: slide along it, or stay.
    if (g && g->blockedCount > 0 && at != from && g->BlockedAt(at) && !g->BlockedAt(from)) {
        if (!g->BlockedAt({at.x, from.y})) at = {at.x, from.y};
        else if (!g->BlockedAt({from.x, at.y})) at = {from.x, at.y};
        else at = from;
    }
    b.Set(a, at, to - from);
    // The agents mostly update in the order they came: the next ones'
    // whole objects (their places, and what an enemy's other components
    // read) and fields are read from memory while this one's object finishes
    // its frame (bw_bench_sim BattleFrame/10000: NavAgent::Update,
    // EnemyController::Update and Crowd::Moved 9.6 % of the frame's samples
    // with the places alone, 7.0 % so).
    const size_t ahead = static_cast<size_t>(slot) + kFetchAhead;
    if (ahead < objects_.size()) {
        PrefetchWhole(*objects_[ahead]);
        agents_[ahead]->FetchAhead();
    }
    return at;
}

}  // namespace engine
