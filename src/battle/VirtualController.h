#pragma once
#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiPointerHandler.h"

namespace engine {
class RectTransform;
class World;
}  // namespace engine

// The on-screen joystick. A ring shows up where the finger touches, a knob
// follows the drag inside it, both go when the finger lifts (a tap too), the hero faces the drag and moves at a
// constant speed every physics step. The keyboard (arrows, WASD) and a game pad steer the hero the same way while no
// finger drags.
class VirtualController : public engine::Component, public engine::UiPointerHandler {
public:
    engine::Handle<engine::RectTransform> background;  // the ring, hidden while no finger is down
    engine::Handle<engine::RectTransform> pointer;     // the knob, a child of the ring
    float Speed = 1;                                   // world units per second before the factor 2.5
    engine::Vec2 centerPos;                            // the knob's resting place (anchored position)
    engine::Vec2 beginPos;                             // where the drag began (screen)
    engine::Vec2 dragPos;                              // latest drag position (screen)
    float r = 0;                                       // the knob's travel radius
    engine::Handle<engine::GameObject> Player;         // the hero being steered
    // The direction the battle steers by this frame, on the record's grid
    // (127 per axis): taken once a frame from the drag, the keys or the pad
    // (or from a record being replayed) at the start of the frame, so that
    // every part of the battle reads the same value all frame. Zero: stand still.
    engine::Vec2 Directon;

    void SetPlayer(engine::GameObject* ply);

    void Start() override;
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

    // What the finger, the keys or the pad ask for now (raw, any length).
    engine::Vec2 WantedDirection() const;
    // Sets the frame's direction (grid values) and faces the hero along it.
    void Steer(int8_t dx, int8_t dy);
    // Another part (the battle's input seam) takes the direction each frame;
    // otherwise the joystick takes its own at the start of each frame.
    void SetDriven(bool driven) { driven_ = driven; }

    void Awake() override;
    void OnDestroy() override;

private:
    // Turns the hero (and back its bar) to face a direction.
    void Face(engine::Vec2 dir);
    bool dragging_ = false;
    bool driven_ = false;
    engine::Vec2 drag_;  // dragPos - beginPos while a finger drags
    int phaseHook_ = -1;
    engine::World* hookedWorld_ = nullptr;
};
