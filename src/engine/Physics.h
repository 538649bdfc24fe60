#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class FieldVisitor;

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

    Vec2 offset;  // local centre, in the object's local units
    std::int32_t layer = 0;          // 0..31
    std::uint32_t mask = kAllLayers;  // bit n: contacts areas on layer n

    virtual ShapeKind Kind() const = 0;
    void Fields(FieldVisitor& v) override;
    // The areas it touches now (as of the last physics step).
    std::vector<TriggerArea*> Touching() const;

    // Internal: the area's slot in the physics system, and its place in the
    // contact order (given when it is first enabled).
    std::int32_t slot = -1;
    std::uint32_t serial = 0;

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

// The contact finder of a world: a spatial hash rebuilt every physics step;
// only areas that moved, changed or were just enabled are tested again. A
// crowd of areas that ignore their own layer (enemies), when it is most of the
// areas, stays out of the hash and looks up its cells in it.
// Contact order is by the areas' creation order (lower first).
class Physics {
public:
    Physics();
    ~Physics();

    // One physics step's contacts: ended contacts leave, new ones enter, the
    // rest stay. `heard` holds the trigger hooks (HookBits) some component of
    // the world has: kinds of contact that nobody hears are not delivered.
    void Step(unsigned heard = kHookAll);
    // Delivers the leaves of areas disabled or removed since the last step.
    void FlushEnded();
    // Cell size of the spatial hash (default 2 world units).
    void SetCellSize(float size);
    size_t ContactCount() const;
    size_t AreaCount() const;
    // Enabled areas overlapping a circle (as of their last step positions).
    std::vector<TriggerArea*> OverlapCircle(Vec2 centre, float radius) const;

    // Internal: called by TriggerArea.
    void Register(TriggerArea* area);
    void Unregister(TriggerArea* area);
    std::vector<TriggerArea*> TouchingOf(const TriggerArea* area) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
