/*
 * Lists an obstacle with its world's navigation while it is enabled, for later scans to read;
 * enabling it does not itself start a scan.
 */
#include "engine/NavObstacle.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Navigation.h"
#include "engine/World.h"

namespace engine {

void NavObstacle::Fields(FieldVisitor& v) {
    v("size", size);
    v("offset", offset);
}

void NavObstacle::OnEnable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Register(this);
}

void NavObstacle::OnDisable() {
    if (World* w = gameObject().GetWorld()) w->navigation().Unregister(this);
}

}  // namespace engine
