/*
 * Scans its grid graphs against the world's obstacles and offers them to the world's navigation
 * while enabled.
 */
#include "engine/navigation/Pathfinder.h"

#include "engine/navigation/Navigation.h"
#include "engine/scene/Fields.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

void Pathfinder::Fields(FieldVisitor& v) { v("graphs", graphs); }

void Pathfinder::Scan() {
    World* w = gameObject().GetWorld();
    // Static, so that the reference below outlives this call's branch without a world and no list
    // is copied.
    static const std::vector<NavObstacle*> none;
    const auto& obstacles = w ? Navigation::Of(*w).Obstacles() : none;
    // A graph outside any world is only ever compared with itself.
    for (GridGraph& g : graphs) g.Scan(obstacles, w ? Navigation::Of(*w).NextGraphVersion() : g.version + 1);
}

void Pathfinder::OnEnable() {
    if (World* w = gameObject().GetWorld()) Navigation::Of(*w).Register(this);
    // One unscanned graph is enough to have them all scanned, each under a new version.
    bool scanned = true;
    for (const GridGraph& g : graphs) scanned = scanned && g.Scanned();
    if (!scanned) Scan();
}

void Pathfinder::OnDisable() {
    if (World* w = gameObject().GetWorld()) Navigation::Of(*w).Unregister(this);
}

}  // namespace engine
