#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class FieldVisitor;
class GameObject;

enum class ShapeKind { Circle, Box };

// A trigger area on an object. Two enabled areas of different objects that
// overlap are in contact: both objects' components get OnTriggerEnter once,
// OnTriggerStay every physics step while they overlap, and OnTriggerExit when
// they part. Disabling an area (or hiding or removing its object) ends its
// contacts with OnTriggerExit (at the next physics step or at the end of the
// frame, whichever comes first); enabling it again gives fresh contacts.
// Areas follow their object's world position, rotation and scale.
//
// Each area is on a layer (0..31) and has a mask of the layers it contacts;
// two areas meet only when each one's mask holds the other's layer. The
// defaults (layer 0, every layer) let every area meet every other.
class TriggerArea : public Component {
public:
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    Vec2 offset;                      // local centre, in the object's local units
    std::int32_t layer = 0;           // 0..31
    std::uint32_t mask = kAllLayers;  // bit n: contacts areas on layer n

    virtual ShapeKind Kind() const = 0;
    void Fields(FieldVisitor& v) override;
    // The areas it touches now (as of the last physics step).
    std::vector<TriggerArea*> Touching() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class CircleTrigger final : public TriggerArea {
public:
    float radius = 0.5f;  // scaled by the larger of the object's |scale x|, |scale y|
    ShapeKind Kind() const override { return ShapeKind::Circle; }
    void Fields(FieldVisitor& v) override;
};

class BoxTrigger final : public TriggerArea {
public:
    Vec2 size{1, 1};  // full width and height, scaled and turned with the object
    ShapeKind Kind() const override { return ShapeKind::Box; }
    void Fields(FieldVisitor& v) override;
};

// The trigger step as a function from arrays to arrays: the areas' shapes
// (by slot) and the contacts so far go in; the contacts now and the events of
// the step come out. It calls no game code: Physics delivers the events to
// components after the step (see docs/engine.md, "Trigger areas").
namespace trigger {

// One area as the step sees it: where it is and what it meets.
struct Shape {
    std::uintptr_t owner = 0;  // the object: areas of one object never meet
    std::uint32_t serial = 0;  // contact order: the lower serial first
    bool live = false;         // enabled, its object active
    bool placed = false;       // has a pose from an earlier step
    bool moved = false;        // moved or changed since the step before
    ShapeKind kind = ShapeKind::Circle;
    std::uint32_t layerBit = 1, mask = TriggerArea::kAllLayers;
    // World shape: centre, x axis (boxes), radius or half extents.
    float cx = 0, cy = 0, ux = 1, uy = 0, e0 = 0, e1 = 0;
    float minx = 0, miny = 0, maxx = 0, maxy = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells covered
};

// The collision filter: two areas meet only when each one's mask has the
// other's layer.
constexpr bool LayersMeet(std::uint32_t layerA, std::uint32_t maskA, std::uint32_t layerB, std::uint32_t maskB) {
    return (maskA & layerB) && (maskB & layerA);
}

// Gives a shape its pose for this step and marks it moved when the pose, the
// layer or the mask differs from the last one. A circle's e0 is its radius; a
// box has half extents e0, e1 along its x axis (ux, uy) and the axis across.
inline void Place(Shape& s, Vec2 centre, Vec2 axis, float e0, float e1, std::uint32_t layerBit, std::uint32_t mask) {
    const float ux = axis.x, uy = axis.y;
    // A box's bounds hold it at any turn; a circle's axis is (1, 0).
    const float ex = std::fabs(ux) * e0 + std::fabs(uy) * e1;
    const float ey = std::fabs(uy) * e0 + std::fabs(ux) * e1;
    // A changed layer or mask is tested again, like a move.
    s.moved = !s.placed || layerBit != s.layerBit || mask != s.mask || centre.x != s.cx || centre.y != s.cy ||
              ux != s.ux || uy != s.uy || e0 != s.e0 || e1 != s.e1;
    s.placed = true;
    s.layerBit = layerBit;
    s.mask = mask;
    s.cx = centre.x;
    s.cy = centre.y;
    s.ux = ux;
    s.uy = uy;
    s.e0 = e0;
    s.e1 = e1;
    s.minx = centre.x - ex;
    s.maxx = centre.x + ex;
    s.miny = centre.y - ey;
    s.maxy = centre.y + ey;
}

struct Contact {
    std::uint64_t key;  // lower serial << 32 | higher serial
    std::int32_t a, b;  // slots, a has the lower serial
    bool entered;       // its enter was delivered
};

// A contact that began, goes on or ended: the two slots (a has the lower
// serial) and, for enters and stays, its place among the contacts.
struct Event {
    std::int32_t a, b;
    std::uint32_t contact;
};

struct Events {
    std::vector<Event> leaves, enters, stays;  // each in contact order
};

// Drops the contacts that name an area no longer live; the ones whose enter
// was delivered leave, in contact order.
void EndContactsOfDead(const std::vector<Shape>& shapes, std::vector<Contact>& contacts, std::vector<Event>& leaves);

// The step: a spatial hash rebuilt every step; only pairs with an area that
// moved, changed or was just enabled are tested again. A crowd of areas that
// ignore their own layer (enemies), when it is most of the areas, stays out of
// the hash and looks up its cells in it. Contacts must name only live areas
// (end the dead ones first); `serialEnd` is above every serial.
class Step {
public:
    void operator()(std::vector<Shape>& shapes, std::vector<Contact>& contacts, Events& events, float cellSize,
                    std::uint32_t serialEnd);

private:
    // One area in one cell of the hash, with what the pair test needs first, so
    // that most candidates are turned down without a look at their shape.
    struct CellEntry {
        std::int32_t slot;
        std::int32_t ix, iy;  // the cell
        std::int32_t x0, y0;  // the area's lowest cell
        float minx, miny, maxx, maxy;
        std::uint32_t layerBit, mask;
        bool moved;
    };
    void SortByLayer(const std::vector<Shape>& shapes);
    void Cover(std::vector<Shape>& shapes, float cellSize);
    void FindPairs(const std::vector<Shape>& shapes);
    void FindCrowdPairs(const std::vector<Shape>& shapes);
    void AddFound(const std::vector<Shape>& shapes, std::int32_t p, std::int32_t q);
    void Merge(const std::vector<Shape>& shapes, std::vector<Contact>& contacts, Events& events);

    // Scratch, kept between steps to avoid allocations.
    std::vector<std::int32_t> live_, byLayer_, crowd_;
    std::vector<CellEntry> entries_;
    std::vector<std::uint32_t> bucketStart_, fill_, runEnd_;
    std::uint32_t colMask_ = 0, colBits_ = 0, rowMask_ = 0, buckets_ = 0;
    std::vector<Contact> found_, foundScratch_, merged_;
};

// Every area's current contacts, as places among the contacts in contact
// order, so that an area finds its own without a look at the others.
struct ContactLists {
    std::vector<std::uint32_t> start;  // by slot, and one past the last
    std::vector<std::uint32_t> contact;
    std::vector<std::uint32_t> scratch;
    void Build(std::size_t slotCount, const std::vector<Contact>& contacts);
};

}  // namespace trigger

// The triggers of a world: the areas' shapes in the system's own arrays, the
// contacts, and the events of the last step, which it delivers to the
// components after the step. The world steps it (see WorldSystem).
class Physics final : public WorldSystem {
public:
    // The world's physics, made in its slot when first asked for.
    static Physics& Of(World& world) {
        WorldSystem* s = world.System(SystemSlot::Physics);
        return s ? static_cast<Physics&>(*s) : MakeIn(world);
    }
    explicit Physics(const World& world);
    ~Physics() override;

    // Ends the contacts of areas disabled or removed since the last call:
    // their leaves reach the components still running, until no hook
    // switches off another area; only then are their slots given to later
    // areas.
    void EndSwitchedOff() override;
    // One physics step's contacts: ended contacts leave, new ones enter, the
    // rest stay, as events for DeliverStep. The contacts of disabled areas
    // must have ended first (EndSwitchedOff).
    void Step() override;
    // The step's events: leaves, then enters, then stays, each in contact
    // order (by the areas' serials).
    void DeliverStep() override;

    // For the delivery: the area and the object of a slot.
    TriggerArea& AreaAt(std::int32_t slot) const { return *owners_[static_cast<std::size_t>(slot)].area; }
    GameObject& ObjectAt(std::int32_t slot) const { return *owners_[static_cast<std::size_t>(slot)].obj; }
    // Speed: asks for the slots an event names (see the delivery's AskAhead).
    [[gnu::always_inline]] void AskForSlots(const trigger::Event& e) const {
        for (std::int32_t slot : {e.a, e.b}) {
            Prefetch(&owners_[static_cast<std::size_t>(slot)]);
            Prefetch(&shapes_[static_cast<std::size_t>(slot)].live);
        }
    }

    // Cell size of the spatial hash (default 2 world units).
    void SetCellSize(float size);
    size_t ContactCount() const;
    size_t AreaCount() const;

private:
    static Physics& MakeIn(World& world);
    // The delivery (TriggerDelivery.cpp): the ended contacts into
    // EndedLeaves(), false when there were none, and FreeEnded() after their
    // leaves are heard; whether both areas of an event are still enabled (a
    // hook may switch one off); that an enter was heard.
    bool EndContacts();
    const std::vector<trigger::Event>& EndedLeaves() const;
    void FreeEnded();
    const trigger::Events& Events() const;
    bool StillLive(const trigger::Event& e) const {
        return shapes_[static_cast<std::size_t>(e.a)].live && shapes_[static_cast<std::size_t>(e.b)].live;
    }
    void Entered(const trigger::Event& e);

    // An area tells its world's physics when it is enabled and disabled,
    // and asks what it touches; the physics finds it by its id.
    friend class TriggerArea;
    void Register(TriggerArea* area);
    void Unregister(TriggerArea* area);
    std::vector<TriggerArea*> TouchingOf(const TriggerArea* area) const;

    struct Owner {
        TriggerArea* area = nullptr;
        GameObject* obj = nullptr;
    };
    // By slot: the step's own data, and whose area it is.
    std::vector<trigger::Shape> shapes_;
    std::vector<Owner> owners_;
    const World& world_;  // which hooks its components have
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
