#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

// The world's view: its object's position is the world point at the centre
// of the canvas, at 64 canvas pixels to a unit (11.25 x 20 units on the
// portrait canvas). With a target it follows it every frame after the
// game's updates, at once or easing in over smoothTime seconds.
//
// Fields: "target" (object path), "offset", "pixelsPerUnit", "smoothTime",
// "background".
class Camera : public Component {
public:
    Camera();

    Handle<GameObject> target;
    Vec2 offset;
    float pixelsPerUnit = kPixelsPerUnit;
    float smoothTime = 0;
    Color background;

    // The camera that draws: the one enabled last among those active.
    static Camera* Main(World& world);

    CameraView View() const;
    Vec2 CanvasToWorld(Vec2 canvasPosition) const;
    Vec2 WorldToCanvas(Vec2 worldPosition) const;
    // Moves onto the target now (a scene start, a teleport).
    void SnapToTarget();

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
