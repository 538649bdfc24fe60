#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/UiPointerHandler.h"

namespace engine {
class RectTransform;
}

// The on-screen joystick. A ring shows up where the finger touches, a knob
// follows the drag inside it, both go when the finger lifts (a tap too), the hero faces the drag and moves at a constant
// speed every physics step. The keyboard (arrows, WASD) and a game pad steer
// the hero the same way while no finger drags.
class VirtualController : public engine::Component, public engine::UiPointerHandler {
public:
    engine::Handle<engine::RectTransform> background;  // the ring, hidden while no finger is down
    engine::Handle<engine::RectTransform> pointer;     // the knob, a child of the ring
    float Speed = 1;          // world units per second before the factor 2.5
    engine::Vec2 centerPos;   // the knob's resting place (anchored position)
    engine::Vec2 beginPos;    // where the drag began (screen)
    engine::Vec2 dragPos;     // latest drag position (screen)
    float r = 0;              // the knob's travel radius
    engine::Handle<engine::GameObject> Player;  // the hero being steered
    engine::Vec2 Directon;    // dragPos - beginPos; zero when no drag

    void SetPlayer(engine::GameObject* ply);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void Fields(engine::FieldVisitor& v) override;

    bool WantsDrag() const override { return true; }
    void OnPointerDown(const engine::PointerData& e) override;
    void OnPointerUp(const engine::PointerData& e) override;
    void OnBeginDrag(const engine::PointerData& e) override;
    void OnDrag(const engine::PointerData& e) override;
    void OnEndDrag(const engine::PointerData& e) override;

    // The drag steps, by screen position (the pointer handlers call these).
    void PointerDown(engine::Vec2 screen);
    void BeginDrag(engine::Vec2 screen);
    void Drag(engine::Vec2 screen);
    void EndDrag();

private:
    // Turns the hero (and back its bar) to face a direction.
    void Face(engine::Vec2 dir);
    bool dragging_ = false;
    bool keySteering_ = false;
};
