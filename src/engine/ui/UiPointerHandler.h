#pragma once
#include "engine/core/Math.h"

namespace engine {

// A pointer event as a UI handler sees it, in canvas positions (y up).
struct PointerData {
    Vec2 position;       // where the pointer is now
    Vec2 delta;          // moved since the last event
    Vec2 pressPosition;  // where it went down
};

// Mix into a component to receive the pointer on its object's UI rectangle
// (the object, or a child of it, must hold the raycast target that is hit):
//
//     class VirtualController : public engine::Component, public engine::UiPointerHandler {
//         bool WantsDrag() const override { return true; }
//         void OnPointerDown(const engine::PointerData& e) override { ... }
//         void OnDrag(const engine::PointerData& e) override { ... }
//     };
//
// Down, up and click go to the nearest handler up from the object hit; the
// drag calls to the nearest handler that wants drags. A drag begins once the
// pointer has moved 10 canvas pixels from where it went down, and a drag
// that began means no click.
class UiPointerHandler {
public:
    virtual ~UiPointerHandler() = default;
    virtual bool WantsDrag() const { return false; }
    virtual void OnPointerDown(const PointerData& e) { (void)e; }
    virtual void OnPointerUp(const PointerData& e) { (void)e; }
    virtual void OnPointerClick(const PointerData& e) { (void)e; }
    virtual void OnBeginDrag(const PointerData& e) { (void)e; }
    virtual void OnDrag(const PointerData& e) { (void)e; }
    virtual void OnEndDrag(const PointerData& e) { (void)e; }
};

}  // namespace engine
