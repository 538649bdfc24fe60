#include "engine/Physics.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"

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
    if (World* w = gameObject().GetWorld()) w->physics().Register(this);
}
void TriggerArea::OnDisable() {
    if (World* w = gameObject().GetWorld()) w->physics().Unregister(this);
}
std::vector<TriggerArea*> TriggerArea::Touching() const {
    World* w = gameObject().GetWorld();
    return w ? w->physics().TouchingOf(this) : std::vector<TriggerArea*>{};
}

namespace {

struct Slot {
    TriggerArea* area = nullptr;
    GameObject* obj = nullptr;
    std::uint32_t serial = 0;
    std::uint32_t gen = 0;
    bool live = false;   // registered (enabled, object active)
    bool valid = false;  // has a pose from an earlier step
    bool moved = false;
    ShapeKind kind = ShapeKind::Circle;
    std::uint32_t layerBit = 1, mask = TriggerArea::kAllLayers;
    // World shape: centre, x axis (boxes), radius or half extents.
    float cx = 0, cy = 0, ux = 1, uy = 0, e0 = 0, e1 = 0;
    float minx = 0, miny = 0, maxx = 0, maxy = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells covered
};

// The components of an area's object that hear contacts, kept as long as the
// object's components stay the same: a contact then calls them without a
// look at the object's other components, which lie elsewhere in memory.
struct Listeners {
    static constexpr std::uint32_t kMax = 2;  // most objects have one; 32 bytes in all
    static constexpr unsigned kTriggerHooks = kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit;
    std::uint32_t version = 0;  // the object's ComponentsVersion when kept
    bool valid = false;
    std::uint8_t hooks = 0;     // the trigger hooks of all its components
    std::uint8_t count = 0;     // listeners; above kMax, too many to keep
    std::uint8_t bits[kMax];    // their trigger hooks
    std::uint16_t index[kMax];  // their places among the components
    Component* comp[kMax];

    void Keep(const GameObject& obj) {
        valid = true;
        version = obj.ComponentsVersion();
        hooks = 0;
        count = 0;
        const auto& cs = obj.Components();
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const unsigned h = cs[i]->Hooks() & kTriggerHooks;
            if (!h) continue;
            hooks = static_cast<std::uint8_t>(hooks | h);
            if (count < kMax && i <= 0xffff) {
                index[count] = static_cast<std::uint16_t>(i);
                bits[count] = static_cast<std::uint8_t>(h);
                comp[count] = cs[i].get();
                ++count;
            } else {
                count = kMax + 1;
            }
        }
    }
};
static_assert(sizeof(void*) != 8 || sizeof(Listeners) == 32,
              "with 64-bit pointers a listener list is 32 bytes: two of them share a cache line");

struct Contact {
    std::uint64_t key;  // lower serial << 32 | higher serial
    std::int32_t a, b;  // slots, a has the lower serial
    std::uint32_t genA, genB;
    bool delivered;     // enter was called
};

// One area in one cell of the hash, with what the pair test needs first, so
// that most candidates are turned down without touching their slot.
struct CellEntry {
    std::int32_t slot;
    std::int32_t ix, iy;    // the cell
    std::int32_t x0, y0;    // the area's lowest cell
    float minx, miny, maxx, maxy;
    std::uint32_t layerBit, mask;
    bool moved;
};

// The table is a window of rowBits x colBits cells laid out row by row and
// repeated over the plane: neighbouring cells share cache lines, and cells
// that fold onto the same bucket are told apart by their coordinates.
struct CellTable {
    std::uint32_t colMask, colBits, rowMask;
    std::uint32_t operator()(std::int32_t ix, std::int32_t iy) const {
        return ((static_cast<std::uint32_t>(iy) & rowMask) << colBits) | (static_cast<std::uint32_t>(ix) & colMask);
    }
};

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

bool Overlap(const Slot& p, const Slot& q) {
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
    const Slot* boxes[2] = {&p, &q};
    float dx = q.cx - p.cx, dy = q.cy - p.cy;
    for (const Slot* s : boxes) {
        float axes[2][2] = {{s->ux, s->uy}, {-s->uy, s->ux}};
        for (auto& ax : axes) {
            auto radius = [&](const Slot& b) {
                return b.e0 * std::fabs(ax[0] * b.ux + ax[1] * b.uy) + b.e1 * std::fabs(-ax[0] * b.uy + ax[1] * b.ux);
            };
            float dist = std::fabs(dx * ax[0] + dy * ax[1]);
            if (dist >= radius(p) + radius(q)) return false;
        }
    }
    return true;
}

}  // namespace

struct Physics::Impl {
    std::vector<Slot> slots;
    std::vector<Listeners> listeners;  // by slot
    std::vector<std::int32_t> freeSlots, deadSlots;
    std::vector<Contact> contacts;  // sorted by key
    std::uint32_t nextSerial = 1;
    float cellSize = 2.0f;
    bool pendingEnd = false;

    // Scratch, kept between steps to avoid allocations.
    std::vector<std::int32_t> liveList, byLayer, crowd;
    std::vector<Contact> foundScratch;
    std::vector<CellEntry> sorted;
    std::vector<std::uint32_t> bucketStart, fill, runEnd;
    std::vector<Contact> found;
    std::vector<Contact> merged;
    std::vector<std::size_t> enters, stays;
    std::vector<Contact> leaves;

    bool Valid(const Contact& c) const {
        const Slot& a = slots[c.a];
        const Slot& b = slots[c.b];
        return a.live && b.live && a.gen == c.genA && b.gen == c.genB;
    }
    void AskSlots(const Contact& c) const {
        __builtin_prefetch(&slots[c.a]);
        __builtin_prefetch(&slots[c.b]);
        __builtin_prefetch(&listeners[c.a]);
        __builtin_prefetch(&listeners[c.b]);
    }
    // The line of the object's components version (just before its
    // transform) and the first listening component.
    void AskObjects(const Contact& c) const {
        for (std::int32_t i : {c.a, c.b}) {
            if (const GameObject* o = slots[i].obj)
                __builtin_prefetch(reinterpret_cast<const char*>(&o->transform()) - sizeof(std::uint32_t));
            const Listeners& l = listeners[i];
            if (l.valid && l.count > 0 && l.count <= Listeners::kMax) __builtin_prefetch(l.comp[0]);
        }
    }
    void UpdatePose(Slot& s);
    void Deliver(void (Component::*hook)(TriggerArea&), unsigned bit, std::int32_t a, std::int32_t b);
    void DeliverLeave(const Contact& c) {
        Deliver(&Component::OnTriggerExit, kHookTriggerExit, c.a, c.b);
    }
};

void Physics::Impl::UpdatePose(Slot& s) {
    Matrix2D m = s.obj->transform().WorldMatrix();
    Vec2 c = m.Apply(s.area->offset);
    float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    float ux = 1, uy = 0, e0, e1;
    float minx, miny, maxx, maxy;
    if (s.kind == ShapeKind::Circle) {
        e0 = static_cast<CircleTrigger*>(s.area)->radius * std::max(sx, sy);
        e1 = e0;
        minx = c.x - e0; maxx = c.x + e0; miny = c.y - e0; maxy = c.y + e0;
    } else {
        Vec2 size = static_cast<BoxTrigger*>(s.area)->size;
        if (sx > 0) { ux = m.a / sx; uy = m.b / sx; }
        e0 = std::fabs(size.x) * 0.5f * sx;
        e1 = std::fabs(size.y) * 0.5f * sy;
        float ex = std::fabs(ux) * e0 + std::fabs(uy) * e1;
        float ey = std::fabs(uy) * e0 + std::fabs(ux) * e1;
        minx = c.x - ex; maxx = c.x + ex; miny = c.y - ey; maxy = c.y + ey;
    }
    const std::uint32_t layerBit = 1u << (static_cast<std::uint32_t>(s.area->layer) & 31u);
    const std::uint32_t mask = s.area->mask;
    // A changed layer or mask is tested again, like a move.
    s.moved = !s.valid || layerBit != s.layerBit || mask != s.mask || c.x != s.cx || c.y != s.cy || ux != s.ux || uy != s.uy || e0 != s.e0 || e1 != s.e1;
    s.valid = true;
    s.layerBit = layerBit;
    s.mask = mask;
    s.cx = c.x; s.cy = c.y; s.ux = ux; s.uy = uy; s.e0 = e0; s.e1 = e1;
    s.minx = minx; s.miny = miny; s.maxx = maxx; s.maxy = maxy;
}

void Physics::Impl::Deliver(void (Component::*hook)(TriggerArea&), unsigned bit, std::int32_t a, std::int32_t b) {
    // Copy what is needed first: a hook may enable new areas and grow the slots.
    TriggerArea* areaA = slots[a].area;
    TriggerArea* areaB = slots[b].area;
    GameObject* objA = slots[a].obj;
    GameObject* objB = slots[b].obj;
    for (int side = 0; side < 2; ++side) {
        GameObject* obj = side == 0 ? objA : objB;
        TriggerArea* other = side == 0 ? areaB : areaA;
        const std::uint32_t version = obj->ComponentsVersion();
        Listeners& kept = listeners[static_cast<std::size_t>(side == 0 ? a : b)];
        if (!kept.valid || kept.version != version) kept.Keep(*obj);
        if (!(kept.hooks & bit)) continue;  // no component of it listens
        // Every component from `from` on, in order (components are only added
        // while hooks run, so the places stay).
        auto callFrom = [&](std::size_t from) {
            const auto& cs = obj->Components();
            for (std::size_t i = from; i < cs.size(); ++i) {
                Component* c = cs[i].get();
                if ((c->Hooks() & bit) && c->LifeState().enabledCalled) (c->*hook)(*other);
            }
        };
        if (kept.count > Listeners::kMax) {
            callFrom(0);
            continue;
        }
        const Listeners l = kept;  // a hook may enable areas and grow the table
        for (std::uint32_t k = 0; k < l.count; ++k) {
            if (!(l.bits[k] & bit)) continue;
            Component* c = l.comp[k];
            if (c->LifeState().enabledCalled) (c->*hook)(*other);
            // A component added by the hook: the rest as they are now.
            if (obj->ComponentsVersion() != version) {
                callFrom(l.index[k] + 1);
                break;
            }
        }
    }
}

Physics::Physics() : impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;

void Physics::SetCellSize(float size) { impl_->cellSize = size > 0.01f ? size : 0.01f; }

size_t Physics::ContactCount() const {
    size_t n = 0;
    for (const Contact& c : impl_->contacts) n += impl_->Valid(c) && c.delivered ? 1 : 0;
    return n;
}

size_t Physics::AreaCount() const {
    size_t n = 0;
    for (const Slot& s : impl_->slots) n += s.live ? 1 : 0;
    return n;
}

void Physics::Register(TriggerArea* area) {
    Impl& m = *impl_;
    if (area->slot >= 0) return;
    std::int32_t idx;
    if (!m.freeSlots.empty()) {
        idx = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        idx = static_cast<std::int32_t>(m.slots.size());
        m.slots.emplace_back();
        m.listeners.emplace_back();
    }
    m.listeners[static_cast<std::size_t>(idx)].valid = false;
    if (area->serial == 0) area->serial = m.nextSerial++;
    Slot& s = m.slots[idx];
    s.area = area;
    s.obj = &area->gameObject();
    s.serial = area->serial;
    s.gen += 1;
    s.live = true;
    s.valid = false;
    s.kind = area->Kind();
    area->slot = idx;
}

void Physics::Unregister(TriggerArea* area) {
    Impl& m = *impl_;
    if (area->slot < 0) return;
    Slot& s = m.slots[area->slot];
    s.live = false;
    s.gen += 1;
    m.deadSlots.push_back(area->slot);
    m.pendingEnd = true;
    area->slot = -1;
}

void Physics::FlushEnded() {
    Impl& m = *impl_;
    while (m.pendingEnd) {
        m.pendingEnd = false;
        std::vector<Contact> leaves, keep;
        keep.reserve(m.contacts.size());
        for (const Contact& c : m.contacts) {
            if (m.Valid(c)) keep.push_back(c);
            else if (c.delivered) leaves.push_back(c);
        }
        m.contacts.swap(keep);
        std::vector<std::int32_t> dead;
        dead.swap(m.deadSlots);
        // The ended areas are still allocated: removal frees them only after this.
        for (const Contact& c : leaves) m.DeliverLeave(c);
        // No contact names the dead slots now; later areas may take them.
        for (std::int32_t d : dead) {
            m.slots[d].area = nullptr;
            m.slots[d].obj = nullptr;
            m.freeSlots.push_back(d);
        }
    }
}

void Physics::Step(unsigned heard) {
    Impl& m = *impl_;
    FlushEnded();

    // 1. Where every area is now, and which ones moved or changed.
    m.liveList.clear();
    const std::int32_t slotCount = static_cast<std::int32_t>(m.slots.size());
    for (std::int32_t i = 0; i < slotCount; ++i) {
        // The objects and areas lie apart in memory: ask for a later slot's
        // ahead of time so that its pose does not wait on them.
        constexpr std::int32_t kAhead = 12;
        if (i + kAhead < slotCount && m.slots[i + kAhead].live) {
            const char* t = reinterpret_cast<const char*>(&m.slots[i + kAhead].obj->transform());
            const char* a = reinterpret_cast<const char*>(m.slots[i + kAhead].area);
            __builtin_prefetch(t);
            __builtin_prefetch(t + 63);
            __builtin_prefetch(a);
            __builtin_prefetch(a + 63);
        }
        Slot& s = m.slots[i];
        if (!s.live) continue;
        m.UpdatePose(s);
        m.liveList.push_back(i);
    }

    // 2. The spatial hash: every area in every cell its bounds cover, sorted
    //    into buckets by a counting sort. Areas go in by layer, so that each
    //    bucket holds its areas in runs of one layer. The crowd (the largest
    //    layer none of whose areas touches its own layer, when it holds most
    //    areas: the enemies) stays out of the hash; its areas look up their
    //    cells in it instead, as no two of them can meet.
    m.crowd.clear();
    {
        // A counting sort over the 32 layers keeps the slot order within a layer.
        std::uint32_t count[33] = {};
        std::uint32_t selfTouching = 0;  // layers with an area that touches its own layer
        for (std::int32_t i : m.liveList) {
            const Slot& s = m.slots[i];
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
        if (2 * static_cast<std::size_t>(crowdSize) < m.liveList.size()) crowd = -1;
        for (int l = 0; l < 32; ++l) count[l + 1] += count[l];
        m.byLayer.resize(m.liveList.size());
        for (std::int32_t i : m.liveList) m.byLayer[count[std::countr_zero(m.slots[i].layerBit)]++] = i;
        m.liveList.swap(m.byLayer);
        if (crowd >= 0) {
            // Its areas now lie together, ending where the layer's count ends.
            const auto end = m.liveList.begin() + count[crowd], begin = end - crowdSize;
            m.crowd.assign(begin, end);
            m.liveList.erase(begin, end);
        }
    }
    // The cells each area covers, and so the number of entries.
    const float inv = 1.0f / m.cellSize;
    auto cover = [inv](Slot& s) {
        s.x0 = CellOf(s.minx * inv);
        s.x1 = CellOf(s.maxx * inv);
        s.y0 = CellOf(s.miny * inv);
        s.y1 = CellOf(s.maxy * inv);
    };
    std::size_t entryCount = 0;
    for (std::int32_t i : m.liveList) {
        Slot& s = m.slots[i];
        cover(s);
        entryCount += static_cast<std::size_t>(s.x1 - s.x0 + 1) * static_cast<std::size_t>(s.y1 - s.y0 + 1);
    }
    for (std::int32_t i : m.crowd) cover(m.slots[i]);
    std::uint32_t bits = 6;
    while ((std::size_t{1} << bits) < entryCount) ++bits;
    const std::uint32_t buckets = 1u << bits;
    const std::uint32_t colBits = (bits + 1) / 2;
    const CellTable CellHash{(1u << colBits) - 1, colBits, (1u << (bits - colBits)) - 1};
    m.bucketStart.assign(buckets + 1, 0);
    for (std::int32_t i : m.liveList) {
        const Slot& s = m.slots[i];
        for (std::int32_t y = s.y0; y <= s.y1; ++y)
            for (std::int32_t x = s.x0; x <= s.x1; ++x) ++m.bucketStart[CellHash(x, y) + 1];
    }
    for (std::uint32_t b = 0; b < buckets; ++b) m.bucketStart[b + 1] += m.bucketStart[b];
    // Entries go straight to their bucket, in the areas' order.
    m.sorted.resize(entryCount);
    m.fill.assign(m.bucketStart.begin(), m.bucketStart.end() - 1);
    for (std::int32_t i : m.liveList) {
        const Slot& s = m.slots[i];
        for (std::int32_t y = s.y0; y <= s.y1; ++y)
            for (std::int32_t x = s.x0; x <= s.x1; ++x)
                m.sorted[m.fill[CellHash(x, y)]++] = {i, x, y, s.x0, s.y0, s.minx, s.miny, s.maxx, s.maxy, s.layerBit, s.mask, s.moved};
    }
    // Where each entry's run of its layer ends in its bucket.
    m.runEnd.resize(m.sorted.size());
    for (std::uint32_t bkt = 0; bkt < buckets; ++bkt) {
        const std::uint32_t lo = m.bucketStart[bkt], hi = m.bucketStart[bkt + 1];
        for (std::uint32_t p = hi; p-- > lo;)
            m.runEnd[p] = p + 1 < hi && m.sorted[p + 1].layerBit == m.sorted[p].layerBit ? m.runEnd[p + 1] : p + 1;
    }

    // 3. Pairs that overlap now and have a moved area, cell by cell. A pair
    //    that shares several cells counts only in the cell of its overlap's
    //    lower corner; pairs of two unmoved areas keep what they had.
    m.found.clear();
    auto addFound = [&m](std::int32_t p, std::int32_t q) {
        const bool pFirst = m.slots[p].serial < m.slots[q].serial;
        const std::int32_t lo2 = pFirst ? p : q, hi2 = pFirst ? q : p;
        const Slot& sl = m.slots[lo2];
        const Slot& sh = m.slots[hi2];
        m.found.push_back({(static_cast<std::uint64_t>(sl.serial) << 32) | sh.serial, lo2, hi2, sl.gen, sh.gen, false});
    };
    for (std::uint32_t bkt = 0; bkt < buckets; ++bkt) {
        const std::uint32_t lo = m.bucketStart[bkt], hi = m.bucketStart[bkt + 1];
        for (std::uint32_t p = lo; p + 1 < hi; ++p) {
            const CellEntry& e1 = m.sorted[p];
            // An area that does not touch its own layer (enemies in a crowd)
            // skips the rest of its layer's run.
            const std::uint32_t first = (e1.mask & e1.layerBit) ? p + 1 : m.runEnd[p];
            for (std::uint32_t q = first; q < hi; ++q) {
                const CellEntry& e2 = m.sorted[q];
                if (!e1.moved && !e2.moved) continue;
                if (!(e1.mask & e2.layerBit) || !(e2.mask & e1.layerBit)) continue;
                if (e1.ix != e2.ix || e1.iy != e2.iy) continue;
                if (std::max(e1.x0, e2.x0) != e1.ix || std::max(e1.y0, e2.y0) != e1.iy) continue;
                if (e1.maxx <= e2.minx || e2.maxx <= e1.minx || e1.maxy <= e2.miny || e2.maxy <= e1.miny) continue;
                const Slot& a = m.slots[e1.slot];
                const Slot& b = m.slots[e2.slot];
                if (a.obj == b.obj || !Overlap(a, b)) continue;
                addFound(e1.slot, e2.slot);
            }
        }
    }
    // The crowd's areas against the hashed ones in each cell they cover, by
    // the same rules.
    for (std::int32_t i : m.crowd) {
        const Slot& a = m.slots[i];
        for (std::int32_t y = a.y0; y <= a.y1; ++y)
            for (std::int32_t x = a.x0; x <= a.x1; ++x) {
                const std::uint32_t bkt = CellHash(x, y);
                const std::uint32_t hi = m.bucketStart[bkt + 1];
                for (std::uint32_t q = m.bucketStart[bkt]; q < hi; ++q) {
                    const CellEntry& e = m.sorted[q];
                    if (!a.moved && !e.moved) continue;
                    if (!(a.mask & e.layerBit) || !(e.mask & a.layerBit)) continue;
                    if (e.ix != x || e.iy != y) continue;
                    if (std::max(a.x0, e.x0) != x || std::max(a.y0, e.y0) != y) continue;
                    if (a.maxx <= e.minx || e.maxx <= a.minx || a.maxy <= e.miny || e.maxy <= a.miny) continue;
                    const Slot& b = m.slots[e.slot];
                    if (a.obj == b.obj || !Overlap(a, b)) continue;
                    addFound(i, e.slot);
                }
            }
    }
    SortByKey(m.found, m.foundScratch, m.nextSerial);

    // 4. Merge with the contacts so far (both sorted by key): a pair found
    //    again stays, a new pair enters, a pair with a moved area that was
    //    not found again leaves; pairs of two unmoved areas stay as they were.
    m.merged.clear();
    m.leaves.clear();
    m.enters.clear();
    m.stays.clear();
    size_t j = 0;
    auto addNew = [&](const Contact& f) {
        m.enters.push_back(m.merged.size());
        m.merged.push_back(f);
    };
    for (const Contact& c : m.contacts) {
        while (j < m.found.size() && m.found[j].key < c.key) addNew(m.found[j++]);
        bool foundNow = j < m.found.size() && m.found[j].key == c.key;
        if (foundNow) ++j;
        bool anyMoved = m.slots[c.a].moved || m.slots[c.b].moved;
        if (foundNow || !anyMoved) {
            if (c.delivered) m.stays.push_back(m.merged.size());
            else m.enters.push_back(m.merged.size());
            m.merged.push_back(c);
        } else if (c.delivered) {
            m.leaves.push_back(c);
        }
    }
    while (j < m.found.size()) addNew(m.found[j++]);
    m.contacts.swap(m.merged);

    // 5. The hooks: leaves, then enters, then stays, each in key order. A hook
    //    may disable areas; events of ended pairs are skipped (their leave
    //    comes with the next flush when their enter was delivered).
    std::vector<Contact> leaves;
    leaves.swap(m.leaves);
    std::vector<std::size_t> enters, stays;
    enters.swap(m.enters);
    stays.swap(m.stays);
    // The objects and components lie apart in memory: ask for the ones of
    // later contacts ahead of time, their slots first and what those name a
    // few contacts after.
    auto askAhead = [&m](auto contactAt, std::size_t k, std::size_t n) {
        if (k + 8 < n) m.AskSlots(contactAt(k + 8));
        if (k + 4 < n) m.AskObjects(contactAt(k + 4));
    };
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        askAhead([&](std::size_t j) -> const Contact& { return leaves[j]; }, k, leaves.size());
        m.DeliverLeave(leaves[k]);
    }
    for (std::size_t k = 0; k < enters.size(); ++k) {
        askAhead([&](std::size_t j) -> const Contact& { return m.contacts[enters[j]]; }, k, enters.size());
        const std::size_t idx = enters[k];
        Contact c = m.contacts[idx];
        if (!m.Valid(c)) continue;
        m.contacts[idx].delivered = true;
        m.Deliver(&Component::OnTriggerEnter, kHookTriggerEnter, c.a, c.b);
    }
    if (!(heard & kHookTriggerStay)) stays.clear();
    for (std::size_t k = 0; k < stays.size(); ++k) {
        askAhead([&](std::size_t j) -> const Contact& { return m.contacts[stays[j]]; }, k, stays.size());
        Contact c = m.contacts[stays[k]];
        if (!m.Valid(c)) continue;
        m.Deliver(&Component::OnTriggerStay, kHookTriggerStay, c.a, c.b);
    }
    // Keep the scratch lists' memory.
    leaves.clear();
    m.leaves.swap(leaves);
    enters.clear();
    m.enters.swap(enters);
    stays.clear();
    m.stays.swap(stays);
}

std::vector<TriggerArea*> Physics::OverlapCircle(Vec2 centre, float radius) const {
    std::vector<TriggerArea*> out;
    Slot probe;
    probe.kind = ShapeKind::Circle;
    probe.cx = centre.x; probe.cy = centre.y; probe.e0 = probe.e1 = radius;
    probe.minx = centre.x - radius; probe.maxx = centre.x + radius;
    probe.miny = centre.y - radius; probe.maxy = centre.y + radius;
    for (const Slot& s : impl_->slots)
        if (s.live && s.valid && Overlap(probe, s)) out.push_back(s.area);
    return out;
}

std::vector<TriggerArea*> Physics::TouchingOf(const TriggerArea* area) const {
    std::vector<TriggerArea*> out;
    if (area->slot < 0) return out;
    for (const Contact& c : impl_->contacts) {
        if (!c.delivered || !impl_->Valid(c)) continue;
        if (c.a == area->slot) out.push_back(impl_->slots[c.b].area);
        else if (c.b == area->slot) out.push_back(impl_->slots[c.a].area);
    }
    return out;
}

}  // namespace engine
