#include "engine/physics/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"

namespace engine {

BW_COMPONENT_AS(CircleTrigger, "CircleTrigger");
BW_COMPONENT_AS(BoxTrigger, "BoxTrigger");

void TriggerArea::Fields(FieldVisitor& v) {
    v("offset", offset);
    v("layer", layer);
    v("mask", mask);
}
void CircleTrigger::Fields(FieldVisitor& v) {
    TriggerArea::Fields(v);
    v("radius", radius);
}
void BoxTrigger::Fields(FieldVisitor& v) {
    TriggerArea::Fields(v);
    v("size", size);
}

void TriggerArea::OnEnable() {
    if (World* w = gameObject().GetWorld()) Physics::Of(*w).Register(this);
}
void TriggerArea::OnDisable() {
    if (World* w = gameObject().GetWorld()) Physics::Of(*w).Unregister(this);
}
std::vector<TriggerArea*> TriggerArea::Touching() const {
    World* w = gameObject().GetWorld();
    return w ? Physics::Of(*w).TouchingOf(this) : std::vector<TriggerArea*>{};
}

namespace trigger {

namespace {

// floor(v) as a cell number, without a call into the maths library.
inline std::int32_t CellOf(float v) {
    std::int32_t i = static_cast<std::int32_t>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// Sorts contacts by key with a radix sort, 12 bits a pass. Serials are below
// `serialEnd`, so the key packs into twice its bit width; passes whose digit
// is the same for all are skipped.
void SortByKey(std::vector<Contact>& v, std::vector<Contact>& scratch, std::uint32_t serialEnd) {
    if (v.size() < 2) return;
    // A few pairs (most steps of a battle): the radix passes' counting of
    // 4096 digits would cost more than the sort. Keys are unique, so either
    // sort gives the same order.
    constexpr std::size_t kFew = 256;
    if (v.size() <= kFew) {
        std::sort(v.begin(), v.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });
        return;
    }
    const int width = std::bit_width(serialEnd);
    auto packed = [width](std::uint64_t key) { return ((key >> 32) << width) | (key & 0xffffffffu); };
    std::uint64_t diff = 0;  // the bits in which some keys differ
    const std::uint64_t first = packed(v[0].key);
    for (const Contact& c : v) diff |= packed(c.key) ^ first;
    scratch.resize(v.size());
    constexpr int kBits = 12;
    constexpr std::uint32_t kDigits = 1u << kBits;
    std::uint32_t count[kDigits];
    for (int shift = 0; shift < 2 * width; shift += kBits) {
        if (((diff >> shift) & (kDigits - 1)) == 0) continue;  // one digit for all
        std::fill(count, count + kDigits, 0u);
        for (const Contact& c : v) ++count[(packed(c.key) >> shift) & (kDigits - 1)];
        std::uint32_t sum = 0;
        for (std::uint32_t d = 0; d < kDigits; ++d) {
            std::uint32_t n = count[d];
            count[d] = sum;
            sum += n;
        }
        for (const Contact& c : v) scratch[count[(packed(c.key) >> shift) & (kDigits - 1)]++] = c;
        v.swap(scratch);
    }
}

inline bool Overlap(const Shape& p, const Shape& q) {
    if (p.maxx <= q.minx || q.maxx <= p.minx || p.maxy <= q.miny || q.maxy <= p.miny) return false;
    if (p.kind == ShapeKind::Circle && q.kind == ShapeKind::Circle) {
        float dx = p.cx - q.cx, dy = p.cy - q.cy, r = p.e0 + q.e0;
        return dx * dx + dy * dy < r * r;
    }
    if (p.kind == ShapeKind::Box && q.kind == ShapeKind::Circle) return Overlap(q, p);
    if (p.kind == ShapeKind::Circle) {  // circle p, box q
        float dx = p.cx - q.cx, dy = p.cy - q.cy;
        float lx = dx * q.ux + dy * q.uy, ly = -dx * q.uy + dy * q.ux;
        float qx = std::clamp(lx, -q.e0, q.e0), qy = std::clamp(ly, -q.e1, q.e1);
        float ex = lx - qx, ey = ly - qy;
        return ex * ex + ey * ey < p.e0 * p.e0;
    }
    // Two boxes: separating axes along both boxes' sides.
    const Shape* boxes[2] = {&p, &q};
    float dx = q.cx - p.cx, dy = q.cy - p.cy;
    for (const Shape* s : boxes) {
        float axes[2][2] = {{s->ux, s->uy}, {-s->uy, s->ux}};
        for (auto& ax : axes) {
            auto radius = [&](const Shape& b) {
                return b.e0 * std::fabs(ax[0] * b.ux + ax[1] * b.uy) + b.e1 * std::fabs(-ax[0] * b.uy + ax[1] * b.ux);
            };
            float dist = std::fabs(dx * ax[0] + dy * ax[1]);
            if (dist >= radius(p) + radius(q)) return false;
        }
    }
    return true;
}

}  // namespace

void EndContactsOfDead(const std::vector<Shape>& shapes, std::vector<Contact>& contacts, std::vector<Event>& leaves) {
    leaves.clear();
    std::size_t kept = 0;
    for (const Contact& c : contacts) {
        if (shapes[c.a].live && shapes[c.b].live) contacts[kept++] = c;
        else if (c.entered) leaves.push_back({c.a, c.b, 0});
    }
    contacts.resize(kept);
}

void Step::operator()(std::vector<Shape>& shapes, std::vector<Contact>& contacts, Events& events, float cellSize,
                      std::uint32_t serialEnd) {
    SortByLayer(shapes);
    Cover(shapes, cellSize);
    found_.clear();
    FindPairs(shapes);
    FindCrowdPairs(shapes);
    SortByKey(found_, foundScratch_, serialEnd);
    Merge(shapes, contacts, events);
}

// The live areas by layer, so that each bucket of the hash holds its areas in
// runs of one layer (a counting sort keeps the slot order within a layer).
// The crowd (the largest layer none of whose areas touches its own layer,
// when it holds most areas: the enemies) stays out of the hash; its areas look
// up their cells in it instead, as no two of them can meet.
void Step::SortByLayer(const std::vector<Shape>& shapes) {
    live_.clear();
    crowd_.clear();
    std::uint32_t count[33] = {};
    std::uint32_t selfTouching = 0;  // layers with an area that touches its own layer
    const std::int32_t slotCount = static_cast<std::int32_t>(shapes.size());
    for (std::int32_t i = 0; i < slotCount; ++i) {
        const Shape& s = shapes[i];
        if (!s.live) continue;
        live_.push_back(i);
        ++count[std::countr_zero(s.layerBit) + 1];
        selfTouching |= s.mask & s.layerBit;
    }
    int crowd = -1;
    std::uint32_t crowdSize = 0;
    for (int l = 0; l < 32; ++l)
        if (!(selfTouching & (1u << l)) && count[l + 1] > crowdSize) {
            crowd = l;
            crowdSize = count[l + 1];
        }
    if (2 * static_cast<std::size_t>(crowdSize) < live_.size()) crowd = -1;
    for (int l = 0; l < 32; ++l) count[l + 1] += count[l];
    byLayer_.resize(live_.size());
    for (std::int32_t i : live_) byLayer_[count[std::countr_zero(shapes[i].layerBit)]++] = i;
    live_.swap(byLayer_);
    if (crowd >= 0) {
        // Its areas now lie together, ending where the layer's count ends.
        const auto end = live_.begin() + count[crowd], begin = end - crowdSize;
        crowd_.assign(begin, end);
        live_.erase(begin, end);
    }
}

// The spatial hash: every hashed area in every cell its bounds cover, sorted
// into buckets by a counting sort. The table is a window of cells laid out
// row by row and repeated over the plane: neighbouring cells share cache
// lines, and cells that fold onto the same bucket are told apart by their
// coordinates.
void Step::Cover(std::vector<Shape>& shapes, float cellSize) {
    const float inv = 1.0f / cellSize;
    auto cover = [inv](Shape& s) {
        s.x0 = CellOf(s.minx * inv);
        s.x1 = CellOf(s.maxx * inv);
        s.y0 = CellOf(s.miny * inv);
        s.y1 = CellOf(s.maxy * inv);
    };
    std::size_t entryCount = 0;
    for (std::int32_t i : live_) {
        Shape& s = shapes[i];
        cover(s);
        entryCount += static_cast<std::size_t>(s.x1 - s.x0 + 1) * static_cast<std::size_t>(s.y1 - s.y0 + 1);
    }
    for (std::int32_t i : crowd_) cover(shapes[i]);
    std::uint32_t bits = 6;
    while ((std::size_t{1} << bits) < entryCount) ++bits;
    buckets_ = 1u << bits;
    colBits_ = (bits + 1) / 2;
    colMask_ = (1u << colBits_) - 1;
    rowMask_ = (1u << (bits - colBits_)) - 1;
    auto bucketOf = [this](std::int32_t x, std::int32_t y) {
        return ((static_cast<std::uint32_t>(y) & rowMask_) << colBits_) | (static_cast<std::uint32_t>(x) & colMask_);
    };
    bucketStart_.assign(buckets_ + 1, 0);
    for (std::int32_t i : live_) {
        const Shape& s = shapes[i];
        for (std::int32_t y = s.y0; y <= s.y1; ++y)
            for (std::int32_t x = s.x0; x <= s.x1; ++x) ++bucketStart_[bucketOf(x, y) + 1];
    }
    for (std::uint32_t b = 0; b < buckets_; ++b) bucketStart_[b + 1] += bucketStart_[b];
    // Entries go straight to their bucket, in the areas' order.
    entries_.resize(entryCount);
    fill_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
    for (std::int32_t i : live_) {
        const Shape& s = shapes[i];
        for (std::int32_t y = s.y0; y <= s.y1; ++y)
            for (std::int32_t x = s.x0; x <= s.x1; ++x)
                entries_[fill_[bucketOf(x, y)]++] = {i,      x,      y,      s.x0,       s.y0,   s.minx,
                                                     s.miny, s.maxx, s.maxy, s.layerBit, s.mask, s.moved};
    }
    // Where each entry's run of its layer ends in its bucket.
    runEnd_.resize(entries_.size());
    for (std::uint32_t bkt = 0; bkt < buckets_; ++bkt) {
        const std::uint32_t lo = bucketStart_[bkt], hi = bucketStart_[bkt + 1];
        for (std::uint32_t p = hi; p-- > lo;)
            runEnd_[p] = p + 1 < hi && entries_[p + 1].layerBit == entries_[p].layerBit ? runEnd_[p + 1] : p + 1;
    }
}

inline void Step::AddFound(const std::vector<Shape>& shapes, std::int32_t p, std::int32_t q) {
    const bool pFirst = shapes[p].serial < shapes[q].serial;
    const std::int32_t lo = pFirst ? p : q, hi = pFirst ? q : p;
    found_.push_back({(static_cast<std::uint64_t>(shapes[lo].serial) << 32) | shapes[hi].serial, lo, hi, false});
}

// Pairs of hashed areas that overlap now and have a moved area, cell by cell.
// A pair that shares several cells counts only in the cell of its overlap's
// lower corner; pairs of two unmoved areas keep what they had.
void Step::FindPairs(const std::vector<Shape>& shapes) {
    for (std::uint32_t bkt = 0; bkt < buckets_; ++bkt) {
        const std::uint32_t lo = bucketStart_[bkt], hi = bucketStart_[bkt + 1];
        for (std::uint32_t p = lo; p + 1 < hi; ++p) {
            const CellEntry& e1 = entries_[p];
            // An area that does not touch its own layer (enemies in a crowd)
            // skips the rest of its layer's run.
            const std::uint32_t first = (e1.mask & e1.layerBit) ? p + 1 : runEnd_[p];
            for (std::uint32_t q = first; q < hi; ++q) {
                const CellEntry& e2 = entries_[q];
                if (!e1.moved && !e2.moved) continue;
                if (!LayersMeet(e1.layerBit, e1.mask, e2.layerBit, e2.mask)) continue;
                if (e1.ix != e2.ix || e1.iy != e2.iy) continue;
                if (std::max(e1.x0, e2.x0) != e1.ix || std::max(e1.y0, e2.y0) != e1.iy) continue;
                if (e1.maxx <= e2.minx || e2.maxx <= e1.minx || e1.maxy <= e2.miny || e2.maxy <= e1.miny) continue;
                const Shape& a = shapes[e1.slot];
                const Shape& b = shapes[e2.slot];
                if (a.owner == b.owner || !Overlap(a, b)) continue;
                AddFound(shapes, e1.slot, e2.slot);
            }
        }
    }
}

// The crowd's areas against the hashed ones in each cell they cover, by the
// same rules.
void Step::FindCrowdPairs(const std::vector<Shape>& shapes) {
    for (std::int32_t i : crowd_) {
        const Shape& a = shapes[i];
        for (std::int32_t y = a.y0; y <= a.y1; ++y)
            for (std::int32_t x = a.x0; x <= a.x1; ++x) {
                const std::uint32_t bkt = ((static_cast<std::uint32_t>(y) & rowMask_) << colBits_) |
                                          (static_cast<std::uint32_t>(x) & colMask_);
                const std::uint32_t hi = bucketStart_[bkt + 1];
                for (std::uint32_t q = bucketStart_[bkt]; q < hi; ++q) {
                    const CellEntry& e = entries_[q];
                    if (!a.moved && !e.moved) continue;
                    if (!LayersMeet(a.layerBit, a.mask, e.layerBit, e.mask)) continue;
                    if (e.ix != x || e.iy != y) continue;
                    if (std::max(a.x0, e.x0) != x || std::max(a.y0, e.y0) != y) continue;
                    if (a.maxx <= e.minx || e.maxx <= a.minx || a.maxy <= e.miny || e.maxy <= a.miny) continue;
                    const Shape& b = shapes[e.slot];
                    if (a.owner == b.owner || !Overlap(a, b)) continue;
                    AddFound(shapes, i, e.slot);
                }
            }
    }
}

// The pairs found merged with the contacts so far (both sorted by key): a pair
// found again stays, a new pair enters, a pair with a moved area that was not
// found again leaves; pairs of two unmoved areas stay as they were.
void Step::Merge(const std::vector<Shape>& shapes, std::vector<Contact>& contacts, Events& events) {
    merged_.clear();
    events.leaves.clear();
    events.enters.clear();
    events.stays.clear();
    std::size_t j = 0;
    auto keep = [&](const Contact& c, std::vector<Event>& list) {
        list.push_back({c.a, c.b, static_cast<std::uint32_t>(merged_.size())});
        merged_.push_back(c);
    };
    for (const Contact& c : contacts) {
        while (j < found_.size() && found_[j].key < c.key) keep(found_[j++], events.enters);
        const bool foundNow = j < found_.size() && found_[j].key == c.key;
        if (foundNow) ++j;
        const bool anyMoved = shapes[c.a].moved || shapes[c.b].moved;
        if (foundNow || !anyMoved) keep(c, c.entered ? events.stays : events.enters);
        else if (c.entered) events.leaves.push_back({c.a, c.b, 0});
    }
    while (j < found_.size()) keep(found_[j++], events.enters);
    contacts.swap(merged_);
}

void ContactLists::Build(std::size_t slotCount, const std::vector<Contact>& contacts) {
    start.assign(slotCount + 1, 0);
    for (const Contact& c : contacts) {
        ++start[static_cast<std::size_t>(c.a) + 1];
        ++start[static_cast<std::size_t>(c.b) + 1];
    }
    for (std::size_t i = 0; i < slotCount; ++i) start[i + 1] += start[i];
    contact.resize(start[slotCount]);
    // Filled in contact order: each area's list is in its contacts' order.
    std::vector<std::uint32_t>& fill = scratch;
    fill.assign(start.begin(), start.end() - 1);
    for (std::uint32_t k = 0; k < contacts.size(); ++k) {
        contact[fill[static_cast<std::size_t>(contacts[k].a)]++] = k;
        contact[fill[static_cast<std::size_t>(contacts[k].b)]++] = k;
    }
}

}  // namespace trigger

using trigger::Contact;
using trigger::Event;
using trigger::Shape;

struct Physics::Impl {
    Impl(std::vector<Shape>& shapes, std::vector<Owner>& owners) : shapes(shapes), owners(owners) {}
    std::vector<Shape>& shapes;
    std::vector<Owner>& owners;
    std::vector<std::int32_t> freeSlots, deadSlots, freeing;
    std::vector<Contact> contacts;           // sorted by key
    mutable trigger::ContactLists touching;  // built when first asked for after a change
    mutable bool touchingStale = true;
    trigger::Events events;
    std::vector<Event> ended;
    trigger::Step step;
    std::uint32_t nextSerial = 1;
    float cellSize = 2.0f;
    bool pendingEnd = false;

    // The areas by id (the id's index finds the entry, its generation tells
    // whether the entry is this area's or a gone one's): the area's slot,
    // -1 while it is disabled, and its place in the contact order, given
    // when it is first enabled and kept after.
    struct Keyed {
        Id id;
        std::int32_t slot = -1;
        std::uint32_t serial = 0;
    };
    std::vector<Keyed> byId;
    Keyed& Of(const TriggerArea* area) {
        const Id id = area->GetId();
        if (byId.size() <= id.index) byId.resize(id.index + 1);
        Keyed& k = byId[id.index];
        if (!(k.id == id)) k = {id, -1, 0};
        return k;
    }
    std::int32_t SlotOf(const TriggerArea* area) const {
        const Id id = area->GetId();
        return id.index < byId.size() && byId[id.index].id == id ? byId[id.index].slot : -1;
    }

    bool Live(std::int32_t a, std::int32_t b) const { return shapes[a].live && shapes[b].live; }
    void Pose(std::int32_t slot);
    static constexpr std::int32_t kPoseAhead = 12;
    [[gnu::always_inline]] inline void AskForPose(std::int32_t slot) const;
};

// The areas and their objects' transforms lie apart in memory, in no order
// the hardware guesses: the pose pass asks for a later slot's a dozen slots
// ahead of its use, so that its pose does not wait on them. With the
// delivery's AskAhead (World.cpp), in one interleaved run:
// bw_bench_engine Triggers/ours 1.81 ms against 2.11 ms without,
// bw_bench_sim BattleFrame/10000 8.58 ms against 9.16 ms.
inline void Physics::Impl::AskForPose(std::int32_t slot) const {
    if (slot >= static_cast<std::int32_t>(shapes.size()) || !shapes[slot].live) return;
    const TriggerArea& area = *owners[slot].area;
    PrefetchEnds(owners[slot].obj->transform());
    Prefetch(&area.offset);
    if (shapes[slot].kind == ShapeKind::Circle) Prefetch(&static_cast<const CircleTrigger&>(area).radius);
    else Prefetch(&static_cast<const BoxTrigger&>(area).size);
}

// The area's world shape from its object's transform: one pass over the
// areas at the step's start.
void Physics::Impl::Pose(std::int32_t slot) {
    const TriggerArea& area = *owners[slot].area;
    Shape& s = shapes[slot];
    const Matrix2D m = owners[slot].obj->transform().WorldMatrix();
    const Vec2 c = m.Apply(area.offset);
    const float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    const std::uint32_t layerBit = 1u << (static_cast<std::uint32_t>(area.layer) & 31u);
    if (s.kind == ShapeKind::Circle) {
        const float r = static_cast<const CircleTrigger&>(area).radius * std::max(sx, sy);
        trigger::Place(s, c, {1, 0}, r, r, layerBit, area.mask);
    } else {
        const Vec2 size = static_cast<const BoxTrigger&>(area).size;
        Vec2 axis{1, 0};
        if (sx > 0) axis = {m.a / sx, m.b / sx};
        trigger::Place(s, c, axis, std::fabs(size.x) * 0.5f * sx, std::fabs(size.y) * 0.5f * sy, layerBit, area.mask);
    }
}

Physics& Physics::MakeIn(World& world) {
    return static_cast<Physics&>(world.SetSystem(SystemSlot::Physics, std::make_unique<Physics>(world)));
}

Physics::Physics(const World& world) : world_(world), impl_(std::make_unique<Impl>(shapes_, owners_)) {}
Physics::~Physics() = default;

void Physics::SetCellSize(float size) { impl_->cellSize = size > 0.01f ? size : 0.01f; }

size_t Physics::ContactCount() const {
    size_t n = 0;
    for (const Contact& c : impl_->contacts) n += impl_->Live(c.a, c.b) && c.entered ? 1 : 0;
    return n;
}

size_t Physics::AreaCount() const {
    size_t n = 0;
    for (const Shape& s : impl_->shapes) n += s.live ? 1 : 0;
    return n;
}

void Physics::Register(TriggerArea* area) {
    Impl& m = *impl_;
    Impl::Keyed& k = m.Of(area);
    if (k.slot >= 0) return;
    std::int32_t idx;
    if (!m.freeSlots.empty()) {
        idx = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        idx = static_cast<std::int32_t>(m.shapes.size());
        m.shapes.emplace_back();
        m.owners.emplace_back();
    }
    if (k.serial == 0) k.serial = m.nextSerial++;
    m.owners[idx] = {area, &area->gameObject()};
    Shape& s = m.shapes[idx];
    s.owner = reinterpret_cast<std::uintptr_t>(&area->gameObject());
    s.serial = k.serial;
    s.live = true;
    s.placed = false;
    s.kind = area->Kind();
    k.slot = idx;
}

void Physics::Unregister(TriggerArea* area) {
    Impl& m = *impl_;
    Impl::Keyed& k = m.Of(area);
    if (k.slot < 0) return;
    // The slot stays dead (not reused) until its contacts have ended.
    m.shapes[k.slot].live = false;
    m.deadSlots.push_back(k.slot);
    m.pendingEnd = true;
    k.slot = -1;
}

bool Physics::EndContacts() {
    Impl& m = *impl_;
    if (!m.pendingEnd) return false;
    m.pendingEnd = false;
    trigger::EndContactsOfDead(m.shapes, m.contacts, m.ended);
    m.touchingStale = true;
    m.freeing.swap(m.deadSlots);
    m.deadSlots.clear();
    return true;
}

const std::vector<Event>& Physics::EndedLeaves() const { return impl_->ended; }

void Physics::FreeEnded() {
    Impl& m = *impl_;
    // No contact names these slots now; later areas may take them.
    for (std::int32_t d : m.freeing) {
        m.owners[d] = {};
        m.freeSlots.push_back(d);
    }
    m.freeing.clear();
    m.ended.clear();
}

void Physics::Step() {
    Impl& m = *impl_;
    BW_ASSERT(!m.pendingEnd, "the contacts of disabled areas end (EndSwitchedOff) before a step");
    const std::int32_t slotCount = static_cast<std::int32_t>(m.shapes.size());
    for (std::int32_t i = 0; i < slotCount; ++i) {
        m.AskForPose(i + Impl::kPoseAhead);
        if (m.shapes[i].live) m.Pose(i);
    }
    m.step(m.shapes, m.contacts, m.events, m.cellSize, m.nextSerial);
    m.touchingStale = true;
}

const trigger::Events& Physics::Events() const { return impl_->events; }

void Physics::Entered(const Event& e) { impl_->contacts[e.contact].entered = true; }

std::vector<TriggerArea*> Physics::TouchingOf(const TriggerArea* area) const {
    const Impl& m = *impl_;
    std::vector<TriggerArea*> out;
    if (m.touchingStale) {
        m.touching.Build(m.shapes.size(), m.contacts);
        m.touchingStale = false;
    }
    const std::int32_t own = m.SlotOf(area);
    const std::size_t slot = static_cast<std::size_t>(own);
    if (own < 0 || slot + 1 >= m.touching.start.size()) return out;  // not enabled, or since the last step
    for (std::uint32_t k = m.touching.start[slot]; k < m.touching.start[slot + 1]; ++k) {
        const Contact& c = m.contacts[m.touching.contact[k]];
        if (!c.entered || !m.Live(c.a, c.b)) continue;
        out.push_back(m.owners[c.a == own ? c.b : c.a].area);
    }
    return out;
}

}  // namespace engine
