/*
 * Keeps the world's list of enabled cameras and turns a camera's object position into the view
 * used for drawing and coordinate conversion. The last camera in the list is the main one.
 * LateUpdate moves the object towards its target, and View is worked out afresh from the transform
 * on each call, so a conversion made before that move uses the old place.
 */
#include "engine/draw/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/DetMath.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine {

BW_COMPONENT_AS(engine::Camera, "Camera");

Camera::Camera() { background = CameraView{}.background.ToColor(); }

void Camera::Fields(FieldVisitor& v) {
    v("target", target);
    v("offset", offset);
    v("pixelsPerUnit", pixelsPerUnit);
    v("smoothTime", smoothTime);
    v("background", background);
}

Camera* Camera::Main(World& world) { return world.Cameras().empty() ? nullptr : world.Cameras().back(); }

void Camera::OnEnable() {
    World* world = GetWorld();
    if (!world) return;
    // Taken out first, so that a camera enabled again moves to the back and is not listed twice.
    std::erase(world->Cameras(), this);
    world->Cameras().push_back(this);
}

void Camera::OnDisable() {
    if (World* world = GetWorld()) std::erase(world->Cameras(), this);
}

CameraView Camera::View() const {
    CameraView view;
    const Vec3 p = transform().Position();
    view.x = p.x;
    view.y = p.y;
    view.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : kPixelsPerUnit;
    view.background = Color32::From(background);
    return view;
}

Vec2 Camera::CanvasToWorld(Vec2 c) const {
    Vec2 w;
    View().CanvasToWorld(c.x, c.y, &w.x, &w.y);
    return w;
}

Vec2 Camera::WorldToCanvas(Vec2 w) const {
    Vec2 c;
    View().WorldToCanvas(w.x, w.y, &c.x, &c.y);
    return c;
}

void Camera::SnapToTarget() {
    if (GameObject* t = target.Get()) {
        const Vec3 p = t->transform().Position();
        const float z = transform().Position().z;
        transform().SetPosition({p.x + offset.x, p.y + offset.y, z});
    }
}

void Camera::LateUpdate() {
    GameObject* t = target.Get();
    if (!t) return;
    const Vec3 goal = t->transform().Position();
    const Vec3 now = transform().Position();
    const Vec3 want{goal.x + offset.x, goal.y + offset.y, now.z};
    const float dt = time().DeltaTime();
    // An instant camera follows even when dt is 0, while an easing one then stays put.
    if (smoothTime <= 0) {
        transform().SetPosition(want);
    } else if (dt > 0) {
        // The share of the remaining way covered this frame: dt 0.1 with smoothTime 0.2 gives 1 -
        // e^-0.5, about 0.39. For a still target the result does not depend on how the time is cut
        // into frames.
        const float k = 1.0f - Exp(-dt / smoothTime);
        transform().SetPosition(Lerp(now, want, k));
    }
}

}  // namespace engine
