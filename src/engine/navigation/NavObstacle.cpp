/*
 * Puts a box of blocked ground on its world's obstacle list while enabled; the grids take in a
 * change only at their next scan.
 */
#include "engine/navigation/NavObstacle.h"

#include "engine/navigation/Navigation.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

void NavObstacle::Fields(FieldVisitor& v) {
    v("size", size);
    v("offset", offset);
}

void NavObstacle::OnEnable() {
    if (World* w = gameObject().GetWorld()) Navigation::Of(*w).Register(this);
}

void NavObstacle::OnDisable() {
    if (World* w = gameObject().GetWorld()) Navigation::Of(*w).Unregister(this);
}

}  // namespace engine
